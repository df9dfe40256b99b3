// One stop of one program while a peer misbehaves: the program and its peer
// started against a naming service, connected, the peer stopped, killed or
// cut off, then the program told to end by SIGTERM or rtctl exit. Shared by
// the stop test and the stop benchmark.
#pragma once

#include "NamingService.h"

#include <string>

namespace skyplan::test {

enum class PeerFault { None, Stopped, Killed, DroppedLink };
enum class StopBy { Sigterm, RtctlExit };

const char* faultName(PeerFault fault);
const char* stopName(StopBy stop);

// Which program ends, which peer it talks to, and the connection between them.
struct StopPair {
    const char* program;
    const char* instance;
    const char* peerProgram;
    const char* peerInstance;
    const char* fromPort; // "Instance:Port", the writer
    const char* toPort; // the reader
};

// The three programs, each with a peer it is connected to.
extern const StopPair kStopPairs[3];

struct StopOutcome {
    bool ended = false;
    double seconds = 0; // from the stop request to the exit
    int exitCode = -1;
    bool finalized = false; // "<instance> finalized" printed
    bool unbound = false; // the name is gone from the naming service
    std::string problem; // set when the case could not be set up
    std::string log; // the program's output, for failure messages
};

// Gives this thread (and the programs it starts) a network namespace of its
// own with loopback up, so that nftables rules can cut one port off. False
// with the reason when namespaces or nft are not available.
bool enterOwnNetwork(std::string& why);

// Runs one case; DroppedLink needs enterOwnNetwork() first.
StopOutcome runStopCase(const NamingService& ns, const StopPair& pair, PeerFault fault,
                        StopBy stop);

} // namespace skyplan::test
