/*
 * Tests the cleaning, joining and reading of XMP packets by comparing whole strings, so that a
 * change in spacing, quotes or prefixes fails as well. Most inputs are built by one helper that
 * puts descriptions into a standard wrapper, and the expected text often goes through the same
 * helper. Cleaning yields either a packet or the reason for leaving it out. The join tests add a
 * gain map description to a photo's packet and then read the property back, which ties the writing
 * side to the reading side.
 */
#include "z8/encode/xmp_packet.h"

#include <gtest/gtest.h>

#include <string>

namespace z8::encode {
namespace {

std::string packet(const std::string& descriptions, const std::string& after = "") {
  return "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
         "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n"
         " <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n" +
         descriptions + " </rdf:RDF>\n" + after + "</x:xmpmeta>\n<?xpacket end=\"w\"?>";
}

const std::string kTiff = "xmlns:tiff=\"http://ns.adobe.com/tiff/1.0/\"";

// Only the value may change in an attribute: prefix, quote style and the spaces around the equals
// sign stay. In an element the whole content gives way to 1, including spaces and comments. The
// namespace URI decides, not the local name, so the last case passes through untouched.
TEST(CleanPhotoXmp, SetsEveryOrientationToNormalWhateverItsPrefixOrSpacing) {
  struct Case {
    const char* label;
    std::string description, expected;
  } cases[] = {
      {"attribute", "<rdf:Description " + kTiff + " tiff:Orientation=\"6\"/>",
       "<rdf:Description xmlns:tiff=\"http://ns.adobe.com/tiff/1.0/\" tiff:Orientation=\"1\"/>"},
      {"spaces around =", "<rdf:Description " + kTiff + "\n tiff:Orientation = \"6\"></rdf:Description>",
       "<rdf:Description " + kTiff + "\n tiff:Orientation = \"1\"></rdf:Description>"},
      {"another prefix, single quotes",
       "<rdf:Description xmlns:t=\"http://ns.adobe.com/tiff/1.0/\" t:Orientation='8'/>",
       "<rdf:Description xmlns:t=\"http://ns.adobe.com/tiff/1.0/\" t:Orientation='1'/>"},
      {"element with spaces",
       "<rdf:Description " + kTiff + "><tiff:Orientation> 6 </tiff:Orientation></rdf:Description>",
       "<rdf:Description " + kTiff + "><tiff:Orientation>1</tiff:Orientation></rdf:Description>"},
      {"element holding a comment",
       "<rdf:Description " + kTiff + "><tiff:Orientation><!-- x -->6</tiff:Orientation></rdf:Description>",
       "<rdf:Description " + kTiff + "><tiff:Orientation>1</tiff:Orientation></rdf:Description>"},
      {"another namespace keeps its Orientation", "<rdf:Description xmlns:o=\"urn:other\" o:Orientation=\"6\"/>",
       "<rdf:Description xmlns:o=\"urn:other\" o:Orientation=\"6\"/>"},
  };
  for (const Case& c : cases) {
    const CleanXmp clean = cleanPhotoXmp(packet(c.description));
    EXPECT_EQ(clean.leftOut, "") << c.label;
    EXPECT_EQ(clean.packet, packet(c.expected)) << c.label;
  }
}

TEST(CleanPhotoXmp, DropsThePropertiesTheOutputsWriteThemselves) {
  // Mixes what must go with what must stay, as attributes and as elements. The gain map, note and
  // container properties go; dc:format and dc:title stay, the title with its escaped ampersand.
  const std::string photo =
      "<rdf:Description rdf:about=\"\" xmlns:hdrgm=\"http://ns.adobe.com/hdr-gain-map/1.0/\" "
      "xmlns:xmpNote=\"http://ns.adobe.com/xmp/note/\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
      "hdrgm:Version=\"1.0\" xmpNote:HasExtendedXMP=\"0123\" dc:format=\"image/heic\">\n"
      "<Container:Directory xmlns:Container=\"http://ns.google.com/photos/1.0/container/\"><rdf:Seq/>"
      "</Container:Directory><hdrgm:GainMapMax>2</hdrgm:GainMapMax><dc:title>kept &amp; whole</dc:title>\n"
      "</rdf:Description>\n";
  const CleanXmp clean = cleanPhotoXmp(packet(photo));
  // The declarations of hdrgm and xmpNote stay on the description although nothing uses them any
  // more. The Container prefix was declared on the dropped element and goes with it. Line breaks
  // around the removed elements are kept.
  EXPECT_EQ(clean.packet,
            packet("<rdf:Description rdf:about=\"\" xmlns:hdrgm=\"http://ns.adobe.com/hdr-gain-map/1.0/\" "
                   "xmlns:xmpNote=\"http://ns.adobe.com/xmp/note/\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
                   "dc:format=\"image/heic\">\n<dc:title>kept &amp; whole</dc:title>\n</rdf:Description>\n"));
}

// Readers that match tags without parsing XML take tags inside comments and CDATA for real ones.
TEST(CleanPhotoXmp, DropsCommentsAndWritesCdataAsText) {
  // A closing tag is hidden in three places: a comment before the description, the CDATA text and
  // a comment behind the RDF element. A plain text search would take each of them for the real
  // end.
  const CleanXmp clean =
      cleanPhotoXmp(packet("<!-- </rdf:RDF> --><rdf:Description xmlns:dc=\"http://purl.org/dc/elements/1.1/\">"
                           "<dc:title><![CDATA[a </rdf:RDF> & b]]></dc:title></rdf:Description>\n",
                           "<!-- </x:xmpmeta> -->"));
  // The comments leave nothing behind, and the CDATA text comes back with its angle brackets and
  // ampersand escaped, so each closing tag occurs once.
  EXPECT_EQ(clean.packet, packet("<rdf:Description xmlns:dc=\"http://purl.org/dc/elements/1.1/\">"
                                 "<dc:title>a &lt;/rdf:RDF&gt; &amp; b</dc:title></rdf:Description>\n"));
}

TEST(CleanPhotoXmp, LeavesOutWhatIsNotXmpAndSaysWhy) {
  struct Case {
    const char* label;
    std::string packet, why;
  } cases[] = {
      {"NUL", packet(std::string("<rdf:Description>\0</rdf:Description>", 37)), "it holds a NUL byte"},
      {"Latin-1", packet("<rdf:Description dc:t=\"\xE9\"/>"), "it is not UTF-8"},
      {"unbound prefix", "<rdf:RDF><rdf:Description/></rdf:RDF>", "it is not well-formed XML (line 1: unbound prefix)"},
      {"unclosed", packet("<rdf:Description>"), "it is not well-formed XML (line 4: mismatched tag)"},
      {"document type", "<!DOCTYPE x [<!ENTITY a \"b\">]><x/>", "it declares a document type"},
      {"no RDF", "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"/>", "it has no RDF element"},
  };
  for (const Case& c : cases) {
    // Rows call packet() themselves where they want the wrapper, because the others are complete
    // documents without one.
    const CleanXmp clean = cleanPhotoXmp(c.packet);
    EXPECT_EQ(clean.packet, "") << c.label;
    EXPECT_EQ(clean.leftOut, c.why) << c.label;
  }
}

// Binds hdrgm but not rdf, so it is well-formed only where the text around it binds that prefix.
const std::string kOurs =
    "<rdf:Description rdf:about=\"\" xmlns:hdrgm=\"http://ns.adobe.com/hdr-gain-map/1.0/\" hdrgm:Version=\"1.0\"/>";

TEST(XmpWithDescription, JoinsTheRdfElementAsItsLastChildWhereACommentWouldMislead) {
  // The comment repeats the closing RDF tag behind the real one, so a search from the end would
  // insert in the wrong place.
  const std::string photo = packet("<rdf:Description/>\n", "<!-- </rdf:RDF> -->\n");
  const std::optional<std::string> joined = xmpWithDescription(photo, kOurs);
  ASSERT_TRUE(joined);
  std::string expected = photo;
  // The first match is the real tag. Adding 1 steps over the space in front of it, so the
  // description sits directly before the tag.
  expected.insert(expected.find(" </rdf:RDF>") + 1, kOurs);
  EXPECT_EQ(*joined, expected);
  // Reading the value back shows that the result still parses and that the new description is
  // found as a property.
  EXPECT_EQ(xmpProperties(*joined, kGainMapNamespace)->at("Version"), "1.0");
}

TEST(XmpWithDescription, BindsRdfItselfWhereThePacketUsesAnotherPrefix) {
  // The RDF element closes itself, so there is no closing tag to insert before, and its namespace
  // is bound to r alone.
  const std::string photo = "<r:RDF xmlns:r=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"/>";
  const std::optional<std::string> joined = xmpWithDescription(photo, kOurs);
  ASSERT_TRUE(joined);
  // The element is opened up and given a closing tag with its own prefix. The added description
  // gets a declaration of rdf, without which its name and rdf:about would be unbound.
  EXPECT_EQ(*joined,
            "<r:RDF xmlns:r=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
            "<rdf:Description xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\" rdf:about=\"\" "
            "xmlns:hdrgm=\"http://ns.adobe.com/hdr-gain-map/1.0/\" hdrgm:Version=\"1.0\"/></r:RDF>");
  EXPECT_EQ(xmpProperties(*joined, kGainMapNamespace)->at("Version"), "1.0");
}

TEST(XmpMetaElement, TakesTheRootElementAlone) {
  // The processing instructions around the root go, while the text inside it stays as it was, line
  // breaks included.
  EXPECT_EQ(xmpMetaElement(packet("")),
            "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n <rdf:RDF "
            "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n </rdf:RDF>\n"
            "</x:xmpmeta>");
  // A bare RDF root is wrapped in an xmpmeta element.
  EXPECT_EQ(xmpMetaElement("<?xpacket?><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"/>"),
            "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
            "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"/></x:xmpmeta>");
  // Any other root gives nothing rather than a wrapped copy.
  EXPECT_EQ(xmpMetaElement("<other/>"), std::nullopt);
}

TEST(XmpProperties, ReadsAttributesAndTextElementsOfOneNamespace) {
  // Prefix g stands for the gain map namespace here, so a match on the usual hdrgm would find
  // nothing. Structured holds an element instead of text and is left out of the result. The second
  // Version belongs to another namespace and must not replace 1.0 with 9.
  const std::string p = packet(
      "<rdf:Description xmlns:g=\"http://ns.adobe.com/hdr-gain-map/1.0/\" g:Version=\"1.0\">"
      "<g:GainMapMax>2.5</g:GainMapMax><g:Structured><rdf:Seq/></g:Structured></rdf:Description>"
      "<rdf:Description xmlns:h=\"urn:not-gain-map\" h:Version=\"9\"/>");
  const auto properties = xmpProperties(p, kGainMapNamespace);
  ASSERT_TRUE(properties);
  EXPECT_EQ(*properties, (std::map<std::string, std::string, std::less<>>{{"GainMapMax", "2.5"}, {"Version", "1.0"}}));
  // Text that is not well-formed gives no map at all.
  EXPECT_EQ(xmpProperties("<a>", kGainMapNamespace), std::nullopt);
}

}  // namespace
}  // namespace z8::encode
