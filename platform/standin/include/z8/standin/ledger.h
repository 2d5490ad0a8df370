// The one process-wide ledger of every stand-in world (media, GPU, display): the calls in order,
// the order in which COM objects were finally released, what broke the rules, and which objects
// are still referenced.
//
// It records only once a test has reset a world or steered a call (steering.h), and then stays
// on. A process that only runs product code, such as the Linux z8_host converting for hours,
// keeps no call text and gives back each object when nothing references it any more. While it
// records, the logs are bounded too; a test that outgrows them is told so through comMisuse().
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace z8::standin {

// Calls in order: "Function", "Interface::Method", worlds may add details after a space.
const std::vector<std::string>& comCalls();
// Labels ("ID3D11Buffer#2") in the order their reference count reached zero.
const std::vector<std::string>& finalReleases();
// Violations of the COM rules, calls of methods a world does not simulate, and calls no world
// lists in its call table.
const std::vector<std::string>& comMisuse();
// Objects whose reference count has not come back to zero.
std::size_t liveComObjects();
// Labels of those objects, in creation order.
std::vector<std::string> liveComLabels();

// Destroys every object the ledger keeps (live or not), empties the logs, forgets every injected
// answer and waiting action, and starts recording. Each world's reset function calls it.
void resetComLedger();

bool recording();
void noteCall(std::string call);
void noteMisuse(std::string what);

}  // namespace z8::standin
