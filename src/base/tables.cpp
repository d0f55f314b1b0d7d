/*
 * Builds per-byte lookup tables: a name for each control code and the space, the code-page
 * character for the other bytes, an eight-digit binary text and a count of set bits, plus the
 * statistics labels and verdict marks. charTables keeps one build per code page generation behind
 * a mutex.
 */
#include "base/tables.h"

#include <bit>
#include <map>
#include <memory>
#include <mutex>

#include "base/text.h"

namespace vuzad {

namespace {

// Indexed by byte value 0..32; entry 32 is the space.
constexpr const char* NamedCodes[33] = {
    "NUL Null",
    "SOH Start Of Heading",
    "STX Start Of Text",
    "ETX End Of Text",
    "EOT End Of Transmission",
    "ENQ Enquiry",
    "ACK Acknowledge",
    "BEL Bell",
    "BS Backspace",
    "TAB Horizontal Tab",
    "LF Line Feed New line",
    "VT Vertical Tab",
    "FF Form Feed New page",
    "CR Carriage Return",
    "SO Shift Out",
    "SI Shift In",
    "DLE Data Link Escape",
    "DC1 Device Control 1",
    "DC2 Device Control 2",
    "DC3 Device Control 3",
    "DC4 Device Control 4",
    "NAK Negative Acknowledge",
    "SYN Synchronous Idle",
    "ETB End of Transmission block",
    "CAN Cancel",
    "EM End of Medium",
    "SUB Substitute",
    "ESC Escape",
    "FS File Separator",
    "GS Groupe Separator",
    "RS Record Separator",
    "US Unit Separator",
    "SPC Space",
};

CharTables buildTables() {
    CharTables t;
    for (int code = 0; code < 256; ++code) {
        auto byte = static_cast<unsigned char>(code);
        // Codes 0..32 take a name; 127 first gets its code-page character and is given its name
        // after the loop.
        if (code <= 32) {
            t.controlCharNames[byte] = NamedCodes[code];
        } else {
            appendUtf8(t.controlCharNames[byte], codePageChar(byte));
        }
        std::string& bits = t.binaryDigits[byte];
        // Most significant bit first: 5 gives "00000101".
        for (int bit = 7; bit >= 0; --bit) bits += ((code >> bit) & 1) ? '1' : '0';
        // For example 0xF0 gives 4.
        t.bitCounts[byte] = static_cast<uint8_t>(std::popcount(static_cast<unsigned>(code)));
    }
    t.controlCharNames[127] = "DEL (Delete)";

    t.statisticsLabels = {
        "Entropy",
        "Chi Square \u03C7\u00B2",
        "Aritmetic Mean \u03BC",
        "Monte Carlo \u03C0",
        "Serial Correlation",
        "Distribution of bits off",
        "Distribution of bits on",
        "File size in bytes",
    };
    // Cross at index 0, check mark at index 1.
    t.verdictMarks = {"\u2715", "\u2713"};
    return t;
}

}  // namespace

const CharTables& charTables() {
    // Built again only when the code page changed (start-up sets it once).
    // Each build is kept for the run, so a reference handed out earlier
    // stays valid on any thread.
    static std::mutex lock;
    // Entries are never erased, and each table sits behind its own pointer, so references handed
    // out earlier stay valid after later builds.
    static std::map<unsigned, std::unique_ptr<CharTables>> built;
    const unsigned generation = codePageGeneration();
    // The lock covers both lookup and build, so two threads asking at once build a generation only
    // once.
    std::lock_guard<std::mutex> guard(lock);
    // operator[] inserts an empty pointer for a new generation, filled on the next line.
    auto& tables = built[generation];
    if (!tables) tables = std::make_unique<CharTables>(buildTables());
    return *tables;
}

}  // namespace vuzad
