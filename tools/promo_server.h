// A local promotion server: the feed of four categories (25, 10, 3 and 0 entries) with generated
// icons (PNG and JPEG), a click counter, and feeds and icons of bad shapes on request, for
// playing the catalogue offline and for the tests.
//
//   /admin/new_xmlview.php      the feed, in the shape set by setShape() (at first: Sample)
//   /admin/?page=counter&id=N   counts a click on N
//   /clicks                     the clicks counted, "id count" a line
//   /icons/N.png, /icons/N.jpg  a generated icon with the number N
//   /bad/big.png                an icon over the catalogue's byte cap
//   /bad/text.png               text where an icon should be
//   /bad/vast.png               a small PNG announcing a picture of 30000x30000 px
//   /bad/scans.jpg              a progressive JPEG of 2048x2048 px made of 27,000 scans, within
//                               every other cap (about 440 KB, ends with its end marker)
//   /bad/scans-stray.jpg        the same with a stray byte before its first scan
//   /bad/loop                   redirects to itself
//   /bad/silent                 never answers (until the server stops)
#pragma once

#include <map>
#include <memory>
#include <string>

namespace he::promo {

enum class Shape {
  Sample,         // the four categories
  MissingFields,  // category 1: ten entries, each missing some of its fields
  Malformed,      // not well-formed XML
  Empty,          // an empty body
  Error500,       // status 500 with the sample feed as its body
  Silent,         // never answers
  Oversized,      // well-formed, but over 1 MiB
  RedirectLoop,   // redirects to itself
  BigIcons,       // category 1: ten entries whose icons are over the byte cap
  TextIcons,      // category 1: ten entries whose icons are text
  VastIcons,      // category 1: ten entries whose icons announce 30000x30000 px
  BadLinks,       // category 1: ten entries with file: and javascript: links and icon addresses
  LongTitles,     // category 1: ten entries, each title 100,000 characters of words
  HugeTitle,      // category 1: ten entries, one title of 1,000,000 characters without a space
  TitleLines,     // category 1: ten entries, one title of 480,000 lines of one letter
  ManyScans,      // category 1: ten entries whose icons are /bad/scans.jpg
  NotUtf8,        // category 1: ten entries whose titles hold bytes that are not UTF-8
  ManyEntries,    // category 1: its 25 entries, then 140,000 empty ones (within the byte cap)
  DeepFeed,       // the four categories, and beside them elements nested 140,000 deep
};
// The shape's name on the command line ("sample", "missing-fields", ...), and back.
const char* shapeName(Shape s);
bool shapeOf(const std::string& name, Shape& out);

class Server {
 public:
  // Listens on 127.0.0.1:port (0: a free port) on a thread of its own.
  explicit Server(int port = 0);
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  int port() const;
  std::string host() const { return "127.0.0.1:" + std::to_string(port()); }
  bool listening() const;
  void setShape(Shape s);
  // Every icon waits this long before its answer (real time).
  void setIconDelayMs(int ms);
  std::map<std::string, int> clicks() const;
  // Requests served, by path.
  int requests(const std::string& path) const;
  // Blocks until stopped (for the command-line server).
  void wait();
  void stop();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The sample feed's entries of one category: title, icon path, link, id.
int sampleCount(int category);

}  // namespace he::promo
