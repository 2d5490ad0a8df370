/*
 * Reads XMP packets through expat and edits them as text, so that bytes outside an edit come
 * through unchanged. Each public function first runs parse(), whose handlers fill a Parsed with
 * elements, their byte offsets in the packet, and the comments and CDATA sections. Queries walk
 * that list; rewrites turn offsets into Edit spans, which applied() splices into a copy. Offsets
 * hold only for the very packet that was parsed, so parse and edit must be given the same view. No
 * state is kept between calls, and a packet that fails to parse yields an error text or nullopt.
 */
#include "z8/encode/xmp_packet.h"

#include <expat.h>

#include <algorithm>
#include <climits>
#include <vector>

#include "z8/base/utf16.h"

namespace z8::encode {
namespace {

// Names are matched by namespace URI and never by prefix, since a packet may bind any prefix to
// these.
constexpr std::string_view kTiffNamespace = "http://ns.adobe.com/tiff/1.0/";
constexpr std::string_view kXmpNoteNamespace = "http://ns.adobe.com/xmp/note/";
constexpr std::string_view kMetaNamespace = "adobe:ns:meta/";
// Separates namespace, local name and prefix in expat's names; no XML name holds it.
constexpr char kSeparator = '\x01';

struct Name {
  std::string uri, local, prefix;
  std::string qualified() const { return prefix.empty() ? local : prefix + ":" + local; }
  bool is(std::string_view u, std::string_view l) const { return uri == u && local == l; }
};

// Splits expat's name at the separators. A name without a namespace arrives as the local name
// alone, one in a default namespace as uri and local, and a prefixed one as uri, local and prefix,
// so "u\x01Directory\x01c" gives uri "u", local "Directory", prefix "c".
Name nameOf(std::string_view triplet) {
  Name n;
  const size_t first = triplet.find(kSeparator);
  if (first == std::string_view::npos) {
    n.local = triplet;
    return n;
  }
  n.uri = triplet.substr(0, first);
  const size_t second = triplet.find(kSeparator, first + 1);
  n.local = triplet.substr(first + 1, second == std::string_view::npos ? std::string_view::npos : second - first - 1);
  if (second != std::string_view::npos) n.prefix = triplet.substr(second + 1);
  return n;
}

struct Attribute {
  Name name;
  std::string value;
};

struct Element {
  Name name;
  std::vector<std::pair<std::string, std::string>> namespaces;  // prefix ("" the default), namespace
  std::vector<Attribute> attributes;
  // Byte offsets into the packet, each end one past the tag's '>'. For <a/> expat reports the end
  // tag as zero bytes long, just after the start tag, so endEnd is the element's end in both
  // forms.
  size_t startBegin = 0, startEnd = 0, endBegin = 0, endEnd = 0;  // the start tag and end tag
  long parent = -1;
  bool hasChildren = false;
  // Character data directly inside this element, CDATA included and entities resolved; text of
  // child elements goes to the children.
  std::string text;
  bool empty() const { return endBegin == endEnd; }  // written as one tag <a/>
};

// A comment or CDATA section: readers that are not XML parsers take the tags inside one for tags.
struct Aside {
  // The span includes the delimiters, such as <!-- and -->, so replacing it leaves none of them
  // behind.
  size_t begin, end;
  std::string text;  // a CDATA section's text, escaped
};

struct Parsed {
  std::vector<Element> elements;  // in document order
  std::vector<Aside> asides;
  std::string error;  // empty when the packet parsed
};

struct Parser {
  XML_Parser xml;
  Parsed parsed;
  // Indexes into parsed.elements of the elements not yet closed, innermost last. They are indexes
  // because the vector moves its elements as it grows, which would leave pointers dangling.
  std::vector<long> open;
  // Expat reports an element's namespace declarations before its start tag, so they wait here
  // until onStart takes them.
  std::vector<std::pair<std::string, std::string>> pendingNamespaces;
  bool inCdata = false;
};

size_t at(XML_Parser xml) { return size_t(XML_GetCurrentByteIndex(xml)); }
size_t length(XML_Parser xml) { return size_t(XML_GetCurrentByteCount(xml)); }

void onStart(void* data, const XML_Char* name, const XML_Char** attributes) {
  auto& p = *static_cast<Parser*>(data);
  Element e;
  e.name = nameOf(name);
  e.namespaces = std::move(p.pendingNamespaces);
  p.pendingNamespaces.clear();
  for (const XML_Char** a = attributes; *a; a += 2) e.attributes.push_back({nameOf(a[0]), a[1]});
  e.startBegin = at(p.xml);
  e.startEnd = e.startBegin + length(p.xml);
  // The parent is whatever is still open, so this has to run before the new element is pushed.
  if (!p.open.empty()) {
    e.parent = p.open.back();
    p.parsed.elements[size_t(e.parent)].hasChildren = true;
  }
  p.open.push_back(long(p.parsed.elements.size()));
  p.parsed.elements.push_back(std::move(e));
}

void onEnd(void* data, const XML_Char*) {
  auto& p = *static_cast<Parser*>(data);
  Element& e = p.parsed.elements[size_t(p.open.back())];
  p.open.pop_back();
  e.endBegin = at(p.xml);
  e.endEnd = e.endBegin + length(p.xml);
}

// Makes a CDATA section's text fit to stand as ordinary character data: <![CDATA[a<b]]> is
// replaced by a&lt;b, which parses to the same text.
std::string escaped(std::string_view text) {
  std::string out;
  for (char c : text) switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      default: out += c;
    }
  return out;
}

void onText(void* data, const XML_Char* text, int size) {
  auto& p = *static_cast<Parser*>(data);
  // Expat may deliver one run of text in several calls, so the pieces are appended.
  if (!p.open.empty()) p.parsed.elements[size_t(p.open.back())].text.append(text, size_t(size));
  if (p.inCdata) p.parsed.asides.back().text += escaped(std::string_view(text, size_t(size)));
}

void onComment(void* data, const XML_Char*) {
  auto& p = *static_cast<Parser*>(data);
  // The empty text means that applying this aside as an edit deletes the comment.
  p.parsed.asides.push_back({at(p.xml), at(p.xml) + length(p.xml), {}});
}

void onCdataStart(void* data) {
  auto& p = *static_cast<Parser*>(data);
  p.inCdata = true;
  // The end is unknown until onCdataEnd sets it; onText fills in the text between the two calls.
  p.parsed.asides.push_back({at(p.xml), 0, {}});
}

void onCdataEnd(void* data) {
  auto& p = *static_cast<Parser*>(data);
  p.inCdata = false;
  p.parsed.asides.back().end = at(p.xml) + length(p.xml);
}

void onNamespace(void* data, const XML_Char* prefix, const XML_Char* uri) {
  static_cast<Parser*>(data)->pendingNamespaces.emplace_back(prefix ? prefix : "", uri ? uri : "");
}

// A document type could declare entities; an XMP packet has none.
void onDoctype(void* data, const XML_Char*, const XML_Char*, const XML_Char*, int) {
  auto& p = *static_cast<Parser*>(data);
  p.parsed.error = "it declares a document type";
  // XML_FALSE makes the stop final, so XML_Parse returns an error; parse() then keeps the message
  // set here and does not overwrite it.
  XML_StopParser(p.xml, XML_FALSE);
}

Parsed parse(std::string_view packet) {
  Parsed out;
  if (packet.find('\0') != std::string_view::npos) {
    out.error = "it holds a NUL byte";
    return out;
  }
  for (size_t i = 0; i < packet.size();)
    if (!decodeUtf8(packet, i)) {
      out.error = "it is not UTF-8";
      return out;
    }
  // XML_Parse takes the length as an int, so a larger size could not be passed on.
  if (packet.size() > size_t(INT_MAX)) {
    out.error = "it is too large";
    return out;
  }
  Parser p{XML_ParserCreateNS("UTF-8", kSeparator), {}, {}, {}};
  if (!p.xml) {
    out.error = "no memory to read it";
    return out;
  }
  XML_SetReturnNSTriplet(p.xml, XML_TRUE);
  // The handlers reach p through this pointer, so p must stay in place until the parse is over.
  XML_SetUserData(p.xml, &p);
  XML_SetElementHandler(p.xml, onStart, onEnd);
  XML_SetCharacterDataHandler(p.xml, onText);
  XML_SetStartNamespaceDeclHandler(p.xml, onNamespace);
  XML_SetStartDoctypeDeclHandler(p.xml, onDoctype);
  XML_SetCommentHandler(p.xml, onComment);
  XML_SetCdataSectionHandler(p.xml, onCdataStart, onCdataEnd);
  if (XML_Parse(p.xml, packet.data(), int(packet.size()), XML_TRUE) != XML_STATUS_OK && p.parsed.error.empty())
    p.parsed.error = "it is not well-formed XML (line " + std::to_string(XML_GetCurrentLineNumber(p.xml)) + ": " +
                     XML_ErrorString(XML_GetErrorCode(p.xml)) + ")";
  XML_ParserFree(p.xml);
  return std::move(p.parsed);
}

// An attribute as the start tag writes it: its name, the span from the white space before it to its
// closing quote, and its value's span between the quotes (offsets in the packet).
struct RawAttribute {
  std::string_view name;
  size_t begin, end, valueBegin, valueEnd;
};

bool xmlSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The attributes of a start tag the parser has accepted, so the grammar holds: a name, white space
// and = between name and quoted value, and no quote of its kind inside the value.
std::vector<RawAttribute> rawAttributes(std::string_view packet, const Element& e) {
  // For <a b="c"> at offset 0 the scan passes the element name to offset 2, then records b with
  // the span 2 to 8 and the value 6 to 7. Cutting 2 to 8 leaves <a>, because the white space
  // before the attribute goes with it.
  std::vector<RawAttribute> out;
  size_t at = e.startBegin + 1;
  while (at < e.startEnd && !xmlSpace(packet[at]) && packet[at] != '>' && packet[at] != '/') ++at;  // the name
  for (;;) {
    const size_t begin = at;
    while (at < e.startEnd && xmlSpace(packet[at])) ++at;
    if (at >= e.startEnd || packet[at] == '>' || packet[at] == '/') return out;
    const size_t nameBegin = at;
    while (!xmlSpace(packet[at]) && packet[at] != '=') ++at;
    const std::string_view name = packet.substr(nameBegin, at - nameBegin);
    while (packet[at] != '"' && packet[at] != '\'') ++at;
    const size_t valueBegin = at + 1;
    // The value ends at the next quote of the kind that opened it; the other kind may occur
    // inside.
    const size_t valueEnd = packet.find(packet[at], valueBegin);
    at = valueEnd + 1;
    out.push_back({name, begin, at, valueBegin, valueEnd});
  }
}

// Links a name as spelled in the tag to the parsed attribute, whose namespace is resolved. Expat
// does not report xmlns declarations as attributes, so they give null.
const Attribute* parsedAttribute(const Element& e, std::string_view qualified) {
  for (const Attribute& a : e.attributes)
    if (a.name.qualified() == qualified) return &a;
  return nullptr;
}

// The properties the outputs write themselves.
bool ours(const Name& n) {
  return n.uri == kGainMapNamespace || n.is(kContainerNamespace, "Directory") ||
         n.is(kXmpNoteNamespace, "HasExtendedXMP");
}

struct Edit {
  size_t begin, end;
  std::string text;
};

// Copies packet bytes from `from` to `to` with the edits put in. An edit that starts inside one
// already applied is skipped: on "abcdef", replacing 1 to 3 by X and 2 to 4 by Y gives "aXdef".
// The sort is stable, so of two replacements with the same start the one listed first wins. An
// edit with equal begin and end only inserts.
std::string applied(std::string_view packet, std::vector<Edit> edits, size_t from, size_t to) {
  std::stable_sort(edits.begin(), edits.end(), [](const Edit& a, const Edit& b) { return a.begin < b.begin; });
  std::string out;
  size_t at = from;
  for (const Edit& e : edits) {
    if (e.begin < at || e.end > to) continue;
    out.append(packet.substr(at, e.begin - at));
    out += e.text;
    at = e.end;
  }
  out.append(packet.substr(at, to - at));
  return out;
}

// The first match in document order, at any depth. The pointer is into `p` and lives no longer
// than it.
const Element* firstNamed(const Parsed& p, std::string_view uri, std::string_view local) {
  for (const Element& e : p.elements)
    if (e.name.is(uri, local)) return &e;
  return nullptr;
}

}  // namespace

CleanXmp cleanPhotoXmp(std::string_view packet) {
  const Parsed p = parse(packet);
  if (!p.error.empty()) return {{}, p.error};
  if (!firstNamed(p, kRdfNamespace, "RDF")) return {{}, "it has no RDF element"};
  std::vector<Edit> edits;
  // End of the last element dropped. Elements are in document order, so those starting before it
  // lie inside the dropped one and need no edits of their own.
  size_t droppedUntil = 0;
  for (const Element& e : p.elements) {
    if (e.startBegin < droppedUntil) continue;
    if (ours(e.name)) {
      edits.push_back({e.startBegin, e.endEnd, {}});
      droppedUntil = e.endEnd;
      continue;
    }
    if (std::any_of(e.attributes.begin(), e.attributes.end(),
                    [](const Attribute& a) { return ours(a.name) || a.name.is(kTiffNamespace, "Orientation"); }))
      for (const RawAttribute& raw : rawAttributes(packet, e)) {
        const Attribute* a = parsedAttribute(e, raw.name);
        if (!a) continue;  // a namespace declaration
        if (ours(a->name))
          edits.push_back({raw.begin, raw.end, {}});
        else if (a->name.is(kTiffNamespace, "Orientation"))
          edits.push_back({raw.valueBegin, raw.valueEnd, "1"});
      }
    // Only the text between the tags is replaced, so <tiff:Orientation>6</tiff:Orientation> keeps
    // its tags and holds 1. The one-tag form has no such text.
    if (e.name.is(kTiffNamespace, "Orientation") && !e.hasChildren && !e.empty())
      edits.push_back({e.startEnd, e.endBegin, "1"});
  }
  // After the elements' edits, so that an element's edit wins over an aside it holds.
  for (const Aside& a : p.asides) edits.push_back({a.begin, a.end, a.text});
  return {applied(packet, std::move(edits), 0, packet.size()), {}};
}

std::optional<std::string> xmpWithDescription(std::string_view packet, std::string_view description) {
  const Parsed p = parse(packet);
  const Element* rdf = p.error.empty() ? firstNamed(p, kRdfNamespace, "RDF") : nullptr;
  if (!rdf) return std::nullopt;
  std::string added(description);
  // Where the packet binds RDF's namespace to another prefix, the description binds rdf itself.
  static constexpr std::string_view kOpening = "<rdf:Description";
  if (rdf->name.prefix != "rdf")
    if (const size_t open = added.find(kOpening); open != std::string::npos)
      added.insert(open + kOpening.size(), " xmlns:rdf=\"" + std::string(kRdfNamespace) + "\"");
  // A zero-width edit just before the end tag makes the description the last child of the RDF
  // element.
  if (!rdf->empty()) return applied(packet, {{rdf->endBegin, rdf->endBegin, added}}, 0, packet.size());
  // <rdf:RDF .../> opened to hold it: the tag's "/>" becomes ">", the description, the end tag.
  const size_t slash = packet.rfind('/', rdf->startEnd - 1);
  // The end tag has to repeat the start tag's own prefix, hence qualified() and not a fixed
  // rdf:RDF.
  return applied(packet, {{slash, rdf->startEnd, ">" + added + "</" + rdf->name.qualified() + ">"}}, 0, packet.size());
}

std::optional<std::string> xmpMetaElement(std::string_view packet) {
  const Parsed p = parse(packet);
  if (!p.error.empty() || p.elements.empty()) return std::nullopt;
  // onStart appends a parent before its children, so the first element is the root. Taking only
  // its span leaves out what surrounds it, such as processing instructions.
  const Element& root = p.elements.front();
  const std::string_view whole = packet.substr(root.startBegin, root.endEnd - root.startBegin);
  if (root.name.is(kMetaNamespace, "xmpmeta")) return std::string(whole);
  if (root.name.is(kRdfNamespace, "RDF"))
    return "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">" + std::string(whole) + "</x:xmpmeta>";
  return std::nullopt;
}

std::optional<std::map<std::string, std::string, std::less<>>> xmpProperties(std::string_view packet,
                                                                             std::string_view namespaceUri) {
  const Parsed p = parse(packet);
  if (!p.error.empty()) return std::nullopt;
  std::map<std::string, std::string, std::less<>> properties;
  for (const Element& e : p.elements) {
    // A property may be written as an attribute or as an element without child elements; both are
    // collected under the local name. emplace keeps the first value found, so a later duplicate is
    // ignored, and an element's attributes come before its own text.
    for (const Attribute& a : e.attributes)
      if (a.name.uri == namespaceUri) properties.emplace(a.name.local, a.value);
    if (e.name.uri == namespaceUri && !e.hasChildren) properties.emplace(e.name.local, e.text);
  }
  return properties;
}

// Counts matches at any depth. Zero means the packet parsed and has none, while nullopt means it
// did not parse.
std::optional<size_t> xmpElementCount(std::string_view packet, std::string_view namespaceUri, std::string_view local) {
  const Parsed p = parse(packet);
  if (!p.error.empty()) return std::nullopt;
  return size_t(std::count_if(p.elements.begin(), p.elements.end(),
                              [&](const Element& e) { return e.name.is(namespaceUri, local); }));
}

}  // namespace z8::encode
