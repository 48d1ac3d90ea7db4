// Inputs the fuzzers found (tests/fixtures/found/), each with the outcome it must have: read, written back
// and read again the same, or refused with a message naming what is wrong.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "ReadChecks.h"
#include "core/GameComponents.h"

namespace camp {
namespace {

std::string Found(const std::string& name) {
    std::ifstream in(std::string(CAMP_FIXTURES_DIR) + "/found/" + name, std::ios::binary);
    EXPECT_TRUE(in) << name;
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// `refusal` empty: the file must read; else the reader's message must hold it.
void ExpectOutcome(const std::string& file, const ReadOutcome& o, const std::string& refusal) {
    EXPECT_EQ(o.fault, "") << file << "\n" << o.written;
    if (refusal.empty())
        EXPECT_EQ(o.error, "") << file;
    else
        EXPECT_NE(o.error.find(refusal), std::string::npos) << file << ": " << o.error;
}

TEST(FoundInputs, LevelFiles) {
    RegisterGameComponents();
    LevelReadCheck check(CAMP_LEVELS_DIR);
    enum class As { Scene, Template, Data };
    struct Case {
        const char* file;
        As as;
        const char* refusal;
    };
    const Case cases[] = {
        // Written back, a reference to the template's own root named the template, which then contained
        // itself.
        {"level/template-refers-to-its-root.json", As::Template, ""},
    };
    for (const Case& c : cases) {
        const std::string bytes = Found(c.file);
        ReadOutcome o = c.as == As::Scene      ? check.Scene(bytes)
                        : c.as == As::Template ? check.Template(bytes)
                                               : check.Data(bytes);
        ExpectOutcome(c.file, o, c.refusal);
    }
}

}  // namespace
}  // namespace camp
