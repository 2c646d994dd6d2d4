// Layout: UIGrid, UITable, UIScrollView, UIDragScrollView, SpringPanel,
// UICenterOnChild.

#include "script/bind/ToolkitWrap.h"

namespace LuaFramework::bind::toolkit_wrap {

// Builds the script classes that arrange, scroll and centre child objects. Grids and tables expose
// their settings together with a way to reposition, scroll views expose drag settings, momentum
// and movement calls, and the remaining classes connect to a view, run a spring or centre on a
// child. Settings held as enumerations arrive from scripts as numbers and are converted by
// EnumValue with the table of the matching type. Those tables are published as enumerations at the
// end, so script names and setters share one source.
void RegisterLayout(lua_State* L) {
  // Writing maxPerLine or cellWidth only stores the number. A script then either sets
  // repositionNow, which is just a stored flag here, or calls Reposition, which runs at once. The
  // pivot is converted with UIWidget's table, so the grid has no pivot enumeration of its own.
  Class<UIGrid>(L, "UIGrid")
      .Base<Behaviour>()
      .Property(
          "arrangement", [](UIGrid& g) { return g.arrangement; },
          [](UIGrid& g, int v) { g.arrangement = EnumValue(UIGrid::kArrangementNames, v); })
      .Property(
          "sorting", [](UIGrid& g) { return g.sorting; },
          [](UIGrid& g, int v) { g.sorting = EnumValue(UIGrid::kSortingNames, v); })
      .Property(
          "pivot", [](UIGrid& g) { return g.pivot; },
          [](UIGrid& g, int v) { g.pivot = EnumValue(UIWidget::kPivotNames, v); })
      .Field("maxPerLine", &UIGrid::maxPerLine)
      .Field("cellWidth", &UIGrid::cellWidth)
      .Field("cellHeight", &UIGrid::cellHeight)
      .Field("hideInactive", &UIGrid::hideInactive)
      .Field("repositionNow", &UIGrid::repositionNow)
      .Listener("onReposition", &UIGrid::onReposition)
      .Method("GetChildList", [](UIGrid& g) { return g.GetChildList(); })
      .Method("Reposition", [](UIGrid& g) { g.Reposition(); });

  // Mirrors the grid's way of working, with columns and padding in place of cell sizes. sorting
  // uses UITable's own table and not UIGrid's, so a number taken from UIGrid.Sorting should not be
  // assumed to mean the same here.
  Class<UITable>(L, "UITable")
      .Base<Behaviour>()
      .Field("columns", &UITable::columns)
      .Property(
          "direction", [](UITable& t) { return t.direction; },
          [](UITable& t, int v) { t.direction = EnumValue(UITable::kDirectionNames, v); })
      .Property(
          "sorting", [](UITable& t) { return t.sorting; },
          [](UITable& t, int v) { t.sorting = EnumValue(UITable::kSortingNames, v); })
      .Property(
          "pivot", [](UITable& t) { return t.pivot; },
          [](UITable& t, int v) { t.pivot = EnumValue(UIWidget::kPivotNames, v); })
      .Field("hideInactive", &UITable::hideInactive)
      .Field("padding", &UITable::padding)
      .Field("ifAverageByArea", &UITable::ifAverageByArea)
      .Field("averageArea", &UITable::averageArea)
      .Field("repositionNow", &UITable::repositionNow)
      .Listener("onReposition", &UITable::onReposition)
      .Method("GetChildList", [](UITable& t) { return t.GetChildList(); })
      .Method("Reposition", [](UITable& t) { t.Reposition(); });

  // panel, isDragging, currentMomentum and shouldMove are results of the view's work and can only
  // be read; scripts influence motion through StopMomentum, MoveRelative and Scroll.
  // RestrictWithinBounds also returns its result to the script. The three listeners are declared
  // without argument names, unlike onCenter below.
  Class<UIScrollView>(L, "UIScrollView")
      .Base<Behaviour>()
      .Property(
          "movement", [](UIScrollView& s) { return s.movement; },
          [](UIScrollView& s, int v) { s.movement = EnumValue(UIScrollView::kMovementNames, v); })
      .Property(
          "dragEffect", [](UIScrollView& s) { return s.dragEffect; },
          [](UIScrollView& s, int v) { s.dragEffect = EnumValue(UIScrollView::kDragEffectNames, v); })
      .Field("restrictWithinPanel", &UIScrollView::restrictWithinPanel)
      .Field("disableDragIfFits", &UIScrollView::disableDragIfFits)
      .Field("momentumAmount", &UIScrollView::momentumAmount)
      .Field("dampenStrength", &UIScrollView::dampenStrength)
      .ReadOnly("panel", &UIScrollView::panel)
      .ReadOnly("isDragging", &UIScrollView::isDragging)
      .ReadOnly("currentMomentum", &UIScrollView::currentMomentum)
      .ReadOnly("shouldMove", &UIScrollView::shouldMove)
      .Method("StopMomentum", [](UIScrollView& s) { s.StopMomentum(); })
      .Method("MoveRelative", [](UIScrollView& s, const Vector3& offset) { s.MoveRelative(offset); }, {"offset"})
      .Method("RestrictWithinBounds", [](UIScrollView& s, bool instant) { return s.RestrictWithinBounds(instant); },
              {"instant"})
      .Method("Scroll", [](UIScrollView& s, float delta) { s.Scroll(delta); }, {"delta"})
      .Listener("onDragStarted", &UIScrollView::onDragStarted)
      .Listener("onDragFinished", &UIScrollView::onDragFinished)
      .Listener("onStoppedMoving", &UIScrollView::onStoppedMoving);

  // The view is bound as a pointer property, so a script assigns the UIScrollView component itself
  // and not the GameObject that carries it.
  Class<UIDragScrollView>(L, "UIDragScrollView")
      .Base<Behaviour>()
      .Property(
          "scrollView", [](UIDragScrollView& d) { return d.scrollView(); },
          [](UIDragScrollView& d, UIScrollView* view) { d.setScrollView(view); });

  // Begin is class-wide and takes the object to move, so a script needs no SpringPanel in hand
  // beforehand.
  Class<SpringPanel>(L, "SpringPanel")
      .Base<Behaviour>()
      .Field("target", &SpringPanel::target)
      .Field("strength", &SpringPanel::strength)
      .Listener("onFinished", &SpringPanel::onFinished)
      .Static("Begin",
              [](GameObject* object, const Vector3& position, float strength) {
                // The result of Begin goes back to the script, which can use it to reach members
                // such as strength or onFinished.
                return SpringPanel::Begin(object, position, strength);
              },
              {"object", "position", "strength"});

  // Recenter takes no target, while CenterOn is given the Transform to centre on. centeredObject
  // is read-only, so a script changes it by these calls and not by assignment.
  Class<UICenterOnChild>(L, "UICenterOnChild")
      .Base<Behaviour>()
      .Field("springStrength", &UICenterOnChild::springStrength)
      .ReadOnly("centeredObject", &UICenterOnChild::centeredObject)
      .Method("Recenter", [](UICenterOnChild& c) { c.Recenter(); })
      .Method("CenterOn", [](UICenterOnChild& c, Transform* target) { c.CenterOn(target); }, {"target"})
      .Listener("onCenter", &UICenterOnChild::onCenter, {"centered"});
  // Enumerations nested in their classes: after the class tables exist.
  RegisterEnum(L, "UIGrid.Arrangement", UIGrid::kArrangementNames);
  // Registered apart from UITable.Sorting even though the names match, because each setter
  // converts with the table of its own class.
  RegisterEnum(L, "UIGrid.Sorting", UIGrid::kSortingNames);
  RegisterEnum(L, "UITable.Direction", UITable::kDirectionNames);
  RegisterEnum(L, "UITable.Sorting", UITable::kSortingNames);
  RegisterEnum(L, "UIScrollView.Movement", UIScrollView::kMovementNames);
  RegisterEnum(L, "UIScrollView.DragEffect", UIScrollView::kDragEffectNames);
}

// One tweener class: the shared members come from UITweener; `from`, `to`,
// `value` and `Begin` are of its value type.

}  // namespace LuaFramework::bind::toolkit_wrap
