-- Which revision of the demo content this is: revision 2, fetched from the
-- content server by the hot update.
return {
  Revision = 2,
  Text = "hot-updated from the content server",
}
