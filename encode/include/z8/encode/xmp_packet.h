// The photo's XMP packet read as XML (with expat), so that the outputs change it only where the
// XML grammar puts things: a packet that does not parse is left out, never copied broken.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace z8::encode {

inline constexpr std::string_view kRdfNamespace = "http://www.w3.org/1999/02/22-rdf-syntax-ns#";
inline constexpr std::string_view kGainMapNamespace = "http://ns.adobe.com/hdr-gain-map/1.0/";
inline constexpr std::string_view kContainerNamespace = "http://ns.google.com/photos/1.0/container/";
inline constexpr std::string_view kContainerItemNamespace = "http://ns.google.com/photos/1.0/container/item/";

struct CleanXmp {
  std::string packet;   // empty when the packet is left out
  std::string leftOut;  // why it is, as words of the report line
};

// The packet an output may carry: UTF-8 without NUL that parses as XML, has an RDF element and no
// document type; every tiff:Orientation (whatever its prefix) set to 1, since the outputs' pixels
// are already turned; none of the properties the outputs write themselves (the gain-map
// namespace, a container directory, a pointer to an extended packet), which would otherwise
// contradict them; no comments, and CDATA sections as escaped text, since readers that match
// tags without parsing take the tags written inside them for real ones. Everything else keeps
// its bytes.
CleanXmp cleanPhotoXmp(std::string_view packet);

// A clean packet with `description` (an rdf:Description element that declares its own namespaces
// and writes RDF's as rdf:) added as the last child of the RDF element; nothing where the packet
// does not parse or has no RDF element.
std::optional<std::string> xmpWithDescription(std::string_view packet, std::string_view description);

// The packet as an extended packet carries it: its root x:xmpmeta element, or its root RDF element
// inside one; nothing where it has neither.
std::optional<std::string> xmpMetaElement(std::string_view packet);

// The simple properties of one namespace, by local name (the first of each): attributes, and
// elements that hold only text. Nothing where the packet does not parse.
std::optional<std::map<std::string, std::string, std::less<>>> xmpProperties(std::string_view packet,
                                                                             std::string_view namespaceUri);

// How many elements of the name the packet has; nothing where it does not parse.
std::optional<size_t> xmpElementCount(std::string_view packet, std::string_view namespaceUri, std::string_view local);

}  // namespace z8::encode
