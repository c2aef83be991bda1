// The simulated serial reader beside a test (tests/fixtures/ReaderSim.cpp):
// its control port, one line each way. Tests using it carry
//   // ctest: SERVER reader
//   // ctest: RESOURCE_LOCK serialports
#pragma once

#include "support/ServerControl.h"

#include <doctest/doctest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace SerialTest {

class ReaderSimulator {
public:
    ReaderSimulator() { REQUIRE_MESSAGE(control_.IsConnected(), "no reader simulator beside the test"); }

    // One control line that must succeed; the rest of its answer.
    std::string Do(const std::string& line)
    {
        const std::string answer = control_.Request(line);
        INFO("control line: " << line << " answered: " << answer);
        REQUIRE(answer.compare(0, 2, "ok") == 0);
        return answer.size() > 3 ? answer.substr(3) : "";
    }

    // A fresh card with a credit of 500, the card in, on COM1:.
    void Reset()
    {
        Do("reset");
        Do("port 1");
    }

    // The messages received (upper-case hex), or the card's commands.
    std::vector<std::string> Log() { return Words(Do("log")); }
    std::vector<std::string> Commands() { return Words(Do("commands")); }
    unsigned long Number(const std::string& line) { return std::strtoul(Do(line).c_str(), nullptr, 10); }

private:
    static std::vector<std::string> Words(const std::string& answer)
    {
        std::istringstream in(answer);
        std::size_t count = 0;
        in >> count;
        std::vector<std::string> words;
        for (std::string word; in >> word;)
            words.push_back(word);
        CHECK(words.size() == count);
        return words;
    }

    TestSupport::ServerControl control_;
};

} // namespace SerialTest
