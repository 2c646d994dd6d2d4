-- Plain game data (Game/Logic/Data is stored without scrambling).
return {
  revision = 1,
  seats = 4,
}
