-- Which revision of the demo content this is: the content server's update
-- replaces this file (scripts/demo packs revision 2 from game/revision-2/).
return {
  Revision = 1,
  Text = "the install package's scripts",
}
