# The fuzz targets (fuzz/<name>.cpp each), read by fuzz/CMakeLists.txt to build them and by the
# top-level CMakeLists.txt to run each for a short while in the tests. fuzz/run.sh knows where each
# one's seeds come from.
#   content_xml  the content loader on one XML file of a pack (seeds: the pack's XML files)
#   content_svg  the content loader on one SVG drawing, then a small picture of it and a hit test
#                (seeds: the pack's drawings, and fuzz/seeds/content_svg)
#   script       the driver's reading of a script, no game (seeds: the scenario and window scripts)
#   feed         the catalogue's reading of the promotion feed and its draw of ten games
#                (seeds: fuzz/seeds/feed, a category byte and a feed each)
set(HE_FUZZ_TARGETS content_xml content_svg script feed)
