// The Ultra HDR primary's XMP as readers see it, for photo packets made to mislead a splice: the
// gain-map directory and version are found once, the photo's own properties are kept, and what we
// write ourselves is never doubled. The exiftool check runs 300 packets of a small seeded generator.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>

#include <unistd.h>

#include "z8/encode/gain_map_jpeg.h"
#include "z8/encode/xmp_packet.h"
#include "z8/testing/process.h"

namespace z8::encode {
namespace {

namespace fs = std::filesystem;
using colour::gainMapValuesFor;
using picture::GreyImage;
using picture::RgbImage;

const std::string kRdf = "http://www.w3.org/1999/02/22-rdf-syntax-ns#";

// Builds a whole packet with the RDF element under the given prefix, or in the default namespace
// when the prefix is empty. The body goes inside that element, and the last argument between its
// end tag and the end of x:xmpmeta, where a search for the last RDF end tag could be misled.
std::string wrapped(const std::string& rdfPrefix, const std::string& body, const std::string& after = "") {
  const std::string p = rdfPrefix.empty() ? "" : rdfPrefix + ":";
  return "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n "
         "<" +
         p + "RDF xmlns" + (rdfPrefix.empty() ? "" : ":" + rdfPrefix) + "=\"" + kRdf + "\">\n" + body + " </" + p +
         "RDF>\n" + after + "</x:xmpmeta>\n<?xpacket end=\"w\"?>";
}

// What a reader of the primary's packet finds.
struct Found {
  std::string version, length, creatorTool, extended;
  size_t directories = 0;
};

Found found(const std::string& packet) {
  Found f;
  // Properties are looked up by namespace and not by prefix, as an XML reader does. A packet that
  // cannot be read and a property that is missing both give "(none)", which stays distinct from a
  // property that is present but empty.
  auto in = [&](std::string_view ns, const char* name) {
    const auto p = xmpProperties(packet, ns);
    return p && p->contains(name) ? p->at(name) : std::string("(none)");
  };
  f.version = in(kGainMapNamespace, "Version");
  f.length = in(kContainerItemNamespace, "Length");
  f.creatorTool = in("http://ns.adobe.com/xap/1.0/", "CreatorTool");
  f.extended = in("http://ns.adobe.com/xmp/note/", "HasExtendedXMP");
  // A packet that cannot be counted gives 99, which cannot pass for the single directory expected.
  f.directories = xmpElementCount(packet, kContainerNamespace, "Directory").value_or(99);
  return f;
}

// The photo's own property: reading it back shows that the photo's data survived the merge.
const std::string kCreator =
    "<rdf:Description rdf:about=\"\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" "
    "xmp:CreatorTool=\"Camera 1\"/>\n";

TEST(GainMapXmp, TheDirectoryJoinsThePhotosPacketWhereItsReadersFindIt) {
  struct Row {
    const char* label;
    std::string photo;
  } rows[] = {
      {"a comment holding the RDF end tag after it", wrapped("rdf", kCreator, "<!-- </rdf:RDF> -->\n")},
      {"a comment holding it inside", wrapped("rdf", kCreator + "<!-- </rdf:RDF> -->\n")},
      {"its own old directory",
       wrapped("rdf",
               kCreator +
                   "<rdf:Description rdf:about=\"\" xmlns:Container=\"http://ns.google.com/photos/1.0/container/\""
                   " xmlns:Item=\"http://ns.google.com/photos/1.0/container/item/\"><Container:Directory>"
                   "<rdf:Seq><rdf:li rdf:parseType=\"Resource\"><Container:Item Item:Semantic=\"GainMap\" "
                   "Item:Length=\"99\"/></rdf:li></rdf:Seq></Container:Directory></rdf:Description>\n")},
      {"its own gain-map version",
       wrapped("rdf",
               "<rdf:Description rdf:about=\"\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" "
               "xmlns:hdrgm=\"http://ns.adobe.com/hdr-gain-map/1.0/\" hdrgm:Version=\"2.0\" "
               "xmp:CreatorTool=\"Camera 1\"/>\n")},
      {"a pointer to an extension it does not have",
       wrapped("rdf",
               "<rdf:Description rdf:about=\"\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" "
               "xmlns:xmpNote=\"http://ns.adobe.com/xmp/note/\" xmpNote:HasExtendedXMP=\"0123456789ABCDEF\" "
               "xmp:CreatorTool=\"Camera 1\"/>\n")},
      {"RDF under another prefix", wrapped("r",
                                           "<r:Description r:about=\"\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" "
                                           "xmp:CreatorTool=\"Camera 1\"/>\n")},
  };
  for (const Row& row : rows) {
    const CleanXmp clean = cleanPhotoXmp(row.photo);
    // An empty leftOut means the photo's packet was kept. It is checked first, since a dropped
    // packet would make the later checks on CreatorTool meaningless.
    ASSERT_EQ(clean.leftOut, "") << row.label;
    // The first 29 bytes are the XMP namespace with its NUL, which stand before the packet in its
    // segment and are no XML.
    const std::string main = primaryXmp(4321, clean.packet).substr(29);
    const Found f = found(main);
    EXPECT_EQ(f.version, "1.0") << row.label;
    EXPECT_EQ(f.directories, 1u) << row.label;
    // The photo's old directory gave a length of 99, so reading 4321 from a single directory shows
    // that the old one was replaced and not joined by a second.
    EXPECT_EQ(f.length, "4321") << row.label;
    EXPECT_EQ(f.creatorTool, "Camera 1") << row.label;
    // This packet has no extension beside it, so a pointer taken over from the photo would lead a
    // reader to data that is not there.
    EXPECT_EQ(f.extended, "(none)") << row.label;
  }
}

// A photo packet of random shape: the places, prefixes, comments and stray properties that a
// substring splice trips on, now and then one that is not XML at all, and now and then one too
// large for its segment.
std::string randomPacket(std::mt19937& random, int n) {
  // Each call draws a number from the shared generator, so adding, removing or moving one shifts
  // the draws for what follows and changes the later packets.
  auto chance = [&](int percent) { return int(random() % 100) < percent; };
  // The usual prefix comes up in 80% of packets; the remaining 20% split evenly between the other
  // two.
  const std::string rdf = chance(80) ? "rdf" : chance(50) ? "r" : "RDF_";
  const std::string p = rdf + ":";
  auto comment = [&] {
    static const char* texts[] = {" </rdf:RDF> ", " <rdf:RDF> ", " </x:xmpmeta> ", " plain "};
    // These texts keep the rdf prefix even where the packet uses another, so a comment may hold a
    // tag that looks like the real one or one that matches nothing.
    return chance(30) ? std::string("<!--") + texts[random() % 4] + "-->" : std::string();
  };
  std::string body;
  const int descriptions = 1 + int(random() % 3);
  for (int d = 0; d < descriptions; ++d) {
    std::string attributes = " " + p + "about=\"\"", children;
    // The first description alone names the camera, with the packet's number in it, so the test
    // can tell that a file shows its own photo's data and not another's.
    if (d == 0)
      attributes += " xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" xmp:CreatorTool=\"Camera " + std::to_string(n) + "\"";
    if (chance(40)) {
      // XML allows white space and line breaks around the equals sign, which a search for
      // name="value" would miss.
      const char* spaces[] = {"=", " = ", "\n=\n"};
      attributes +=
          std::string(" xmlns:t=\"http://ns.adobe.com/tiff/1.0/\" t:Orientation") + spaces[random() % 3] + "\"6\"";
    }
    if (chance(25))
      attributes +=
          " xmlns:hdrgm=\"http://ns.adobe.com/hdr-gain-map/1.0/\" hdrgm:Version=\"1.0\" hdrgm:GainMapMax=\"3\"";
    if (chance(25))
      attributes += " xmlns:xmpNote=\"http://ns.adobe.com/xmp/note/\" xmpNote:HasExtendedXMP=\"" +
                    std::string(32, char('A' + random() % 6)) + "\"";
    if (chance(25))
      children +=
          "<Container:Directory xmlns:Container=\"http://ns.google.com/photos/1.0/container/\" "
          "xmlns:Item=\"http://ns.google.com/photos/1.0/container/item/\"><" +
          p + "Seq><" + p + "li " + p +
          "parseType=\"Resource\"><Container:Item Item:Semantic=\"GainMap\" Item:Length=\"99\"/></" + p + "li></" + p +
          "Seq></Container:Directory>" + comment();
    // An RDF end tag inside CDATA is plain text to an XML reader. The entity and the accented and
    // Chinese characters have to pass through the rewriting as well.
    if (chance(40))
      children += "<dc:title xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><" + p + "Alt><" + p +
                  "li xml:lang=\"x-default\">Caf\xC3\xA9 &amp; \xE4\xB8\xAD <![CDATA[</rdf:RDF>]]></" + p + "li></" +
                  p + "Alt></dc:title>";
    // At 70,000 letters this description alone exceeds the 65,535 bytes a segment can state.
    if (chance(4))
      children += "<dc:description xmlns:dc=\"http://purl.org/dc/elements/1.1/\">" + std::string(70'000, 'w') +
                  "</dc:description>";
    body += "  " + comment() + "<" + p + "Description" + attributes +
            (children.empty() ? "/>" : ">" + children + "</" + p + "Description>") + "\n" + comment();
  }
  std::string packet = wrapped(rdf, body, comment());
  // About 12% of packets are damaged in one of four ways. The 9 matches no case and leaves the
  // packet whole.
  switch (chance(12) ? random() % 4 : 9) {
    // The replaced length is 7 for " xmlns:", the prefix, and 1 for the equals sign. The elements
    // then use a prefix that nothing declares.
    case 0: packet.replace(packet.find(" xmlns:" + rdf + "="), 8 + rdf.size(), " xmlns:u="); break;  // unbound
    // XML 1.0 allows no NUL character anywhere in a document.
    case 1: packet.insert(packet.find("Camera"), 1, '\0'); break;
    // In UTF-8 the byte E9 opens a three-byte sequence, so the letter C after it makes the text
    // invalid.
    case 2: packet.insert(packet.find("Camera"), 1, '\xE9'); break;
    // The cut falls at the first such tag, which may be the one inside a comment. Either way the
    // x:xmpmeta element is left unclosed.
    case 3: packet.erase(packet.find("</x:xmpmeta>")); break;
    default: break;
  }
  return packet;
}

TEST(GainMapXmp, ExiftoolFindsTheDirectoryAndVersionForEveryPhotoPacket) {
#ifndef Z8_EXIFTOOL
  GTEST_SKIP() << "exiftool is not installed";
#else
  // The process number keeps test runs going on at the same time out of each other's files.
  const fs::path dir = fs::temp_directory_path() / ("z8-gain-map-xmp-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  RgbImage sdr;
  sdr.allocate(16, 8, 8);
  GreyImage map;
  map.width = 8, map.height = 4;
  map.bytes.assign(32, 128);
  std::mt19937 random(31);
  constexpr int kPackets = 300;
  std::vector<std::string> leftOut(kPackets);
  std::vector<size_t> mapBytes(kPackets);
  // The option -a shows repeated tags, without which a second directory would stay hidden, and -S
  // prints plain "Name: value" lines. Asking for Warning puts exiftool's own complaints into the
  // output, where they break the exact comparison below.
  std::vector<std::string> args = {Z8_EXIFTOOL,
                                   "-a",
                                   "-S",
                                   "-XMP-hdrgm:Version",
                                   "-XMP-Container:DirectoryItemSemantic",
                                   "-XMP-Container:DirectoryItemLength",
                                   "-XMP-xmp:CreatorTool",
                                   "-Warning"};
  for (int n = 0; n < kPackets; ++n) {
    // A packet the cleaner rejects must still yield a valid file, so encoding goes ahead in each
    // case and the reason is kept for the comparison at the end.
    const CleanXmp clean = cleanPhotoXmp(randomPacket(random, n));
    leftOut[size_t(n)] = clean.leftOut;
    Outcome<JpegFile> jpeg = encodeGainMapJpeg(sdr, map, gainMapValuesFor(0.0f, 2.0f), nullptr, 1, {{}, clean.packet});
    ASSERT_TRUE(jpeg.ok()) << n;
    mapBytes[size_t(n)] = jpeg.value().bytes.size() - jpeg.value().primaryBytes;
    // The file is named after the packet's number, which the stem of the header line gives back as
    // the key for its fields.
    const fs::path file = dir / (std::to_string(n) + ".jpg");
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(jpeg.value().bytes.data()), std::streamsize(jpeg.value().bytes.size()));
    args.push_back(file.string());
  }
  // One exiftool for all: its "======== FILE" line opens each file's fields.
  const z8::testing::ProcessResult r = z8::testing::runProcess(args);
  ASSERT_EQ(r.exitStatus, 0) << r.err;
  std::map<std::string, std::string> seen;
  std::string current;
  std::istringstream lines(r.out);
  // A header line switches the current file and the closing count of files is dropped; the
  // remaining lines are gathered under that file.
  for (std::string line; std::getline(lines, line);)
    if (line.rfind("======== ", 0) == 0)
      current = fs::path(line.substr(9)).stem().string();
    else if (line.find("image files read") == std::string::npos)
      seen[current] += line + "\n";
  int kept = 0;
  for (int n = 0; n < kPackets; ++n) {
    const bool keeps = leftOut[size_t(n)].empty();
    kept += keeps;
    // The whole text is compared, so a doubled version, a second directory, a stale length or a
    // warning fails as surely as a missing field. A packet that was left out loses its CreatorTool
    // line and nothing else.
    EXPECT_EQ(seen[std::to_string(n)],
              "Version: 1.0\nDirectoryItemSemantic: Primary\nDirectoryItemSemantic: GainMap\nDirectoryItemLength: " +
                  std::to_string(mapBytes[size_t(n)]) + "\n" +
                  (keeps ? "CreatorTool: Camera " + std::to_string(n) + "\n" : ""))
        << "packet " << n << (keeps ? "" : " (left out: " + leftOut[size_t(n)] + ")");
  }
  // The generator makes some packets unreadable on purpose; the others are all kept.
  EXPECT_GT(kept, 200);
  fs::remove_all(dir);
#endif
}

}  // namespace
}  // namespace z8::encode
