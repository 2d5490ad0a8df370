// The photo's XMP is read as XML with expat. The comparison that chose it: expat against libxml2's
// SAX parser on packets of a few kilobytes and of some hundred, both with namespaces, and
// cleanPhotoXmp as the host runs it. libxml2 parses about twice as fast, but either takes
// microseconds per photo beside a conversion's seconds; expat is a tenth of the size, links no
// other library (libxml2 brings ICU) and reports each tag's byte offsets, which the edits in
// place need.
#include <benchmark/benchmark.h>
#include <expat.h>

#include <string>

#include "z8/encode/xmp_packet.h"

#ifdef Z8_BENCH_LIBXML2
#include <libxml/SAX2.h>
#include <libxml/parser.h>
#endif

namespace {

std::string packet(int descriptions) {
  std::string s =
      "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n"
      " <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n";
  for (int i = 0; i < descriptions; ++i)
    s += "  <rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
         "xmlns:tiff=\"http://ns.adobe.com/tiff/1.0/\" tiff:Orientation=\"6\" tiff:Make=\"Camera\">\n"
         "   <dc:subject><rdf:Bag><rdf:li>one</rdf:li><rdf:li>two &amp; three</rdf:li></rdf:Bag></dc:subject>\n"
         "   <dc:description><rdf:Alt><rdf:li xml:lang=\"x-default\">A photo " +
         std::to_string(i) + "</rdf:li></rdf:Alt></dc:description>\n  </rdf:Description>\n";
  return s + " </rdf:RDF>\n</x:xmpmeta>\n" + std::string(2000, ' ') + "\n<?xpacket end=\"w\"?>";
}

void ExpatParse(benchmark::State& state) {
  const std::string p = packet(int(state.range(0)));
  long elements = 0;
  for (auto _ : state) {
    XML_Parser x = XML_ParserCreateNS("UTF-8", '\x01');
    XML_SetUserData(x, &elements);
    XML_SetElementHandler(
        x, [](void* d, const XML_Char*, const XML_Char**) { ++*static_cast<long*>(d); }, [](void*, const XML_Char*) {});
    if (XML_Parse(x, p.data(), int(p.size()), XML_TRUE) != XML_STATUS_OK) state.SkipWithError("not parsed");
    XML_ParserFree(x);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(p.size()));
}
BENCHMARK(ExpatParse)->Arg(4)->Arg(200);

#ifdef Z8_BENCH_LIBXML2
void Libxml2Parse(benchmark::State& state) {
  const std::string p = packet(int(state.range(0)));
  long elements = 0;
  xmlSAXHandler handler{};
  handler.initialized = XML_SAX2_MAGIC;
  handler.startElementNs = [](void* d, const xmlChar*, const xmlChar*, const xmlChar*, int, const xmlChar**, int, int,
                              const xmlChar**) { ++*static_cast<long*>(d); };
  for (auto _ : state) {
    xmlParserCtxtPtr c = xmlCreatePushParserCtxt(&handler, &elements, nullptr, 0, nullptr);
    xmlCtxtUseOptions(c, XML_PARSE_NONET);
    if (xmlParseChunk(c, p.data(), int(p.size()), 1) != 0 || !c->wellFormed) state.SkipWithError("not parsed");
    xmlFreeParserCtxt(c);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(p.size()));
}
BENCHMARK(Libxml2Parse)->Arg(4)->Arg(200);
#endif

void CleanPhotoXmp(benchmark::State& state) {
  const std::string p = packet(int(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(z8::encode::cleanPhotoXmp(p));
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(p.size()));
}
BENCHMARK(CleanPhotoXmp)->Arg(4)->Arg(200);

}  // namespace

BENCHMARK_MAIN();
