/*
 * Tests StdioPipe, which reads newline-separated JSON commands from an input stream while a reader
 * queues them for try_receive, and writes each sent message as one flushed JSON line to an output
 * stream. Input lines that are not JSON objects are skipped and logged. The end of the input
 * leaves the pipe empty rather than closed. A failed write makes that send and every later send
 * return false.
 */
#include "tasks/stdio_pipe.h"

#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <thread>

#include "support/log_capture.h"

namespace veltmark {
namespace {

using nlohmann::json;

// The first n commands the reader queues (fewer after 5 s).
std::vector<json> collect(StdioPipe& pipe, size_t n) {
    std::vector<json> got;
    // The reader runs apart from the caller, so polling against a 5 s deadline keeps a stalled
    // reader from hanging the test.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (got.size() < n && std::chrono::steady_clock::now() < deadline) {
        Received r = pipe.try_receive();
        // Closed must never appear, since the end of the input does not close the pipe.
        EXPECT_NE(r.status, ReceiveStatus::closed);
        if (r.status == ReceiveStatus::message)
            got.push_back(r.message);
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return got;
}

TEST(StdioPipe, ReadsCommandLinesAndSkipsWhatIsNoObject) {
    test::LogCapture log;
    // The deeply nested line must be skipped without a crash, the CRLF ending must be accepted,
    // and the last command has no newline.
    std::istringstream in(
        "{\"command\": \"terminate\"}\n"
        "\n"
        "not json at all\n"
        "[1, 2]\n" +
        std::string(100000, '[') + std::string(100000, ']') +
        "\n"
        "{\"command\": \"mod_reuse\", \"params\": {\"action\": \"use\"}}\r\n"
        "{\"command\": \"last\"}");  // no line end before the input ends
    std::ostringstream out;
    StdioPipe pipe(in, out);
    EXPECT_EQ(collect(pipe, 3),
              (std::vector<json>{{{"command", "terminate"}},
                                 {{"command", "mod_reuse"}, {"params", {{"action", "use"}}}},
                                 {{"command", "last"}}}));
    EXPECT_TRUE(log.contains(
        "StdioPipe: Skipping an input line that is not a JSON object: not json at all"));
    EXPECT_TRUE(
        log.contains("StdioPipe: Skipping an input line that is not a JSON object: [1, 2]"));

    // The end of the input is no broken pipe: no more commands, sending still works.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    for (int i = 0; i < 3; ++i) EXPECT_EQ(pipe.try_receive().status, ReceiveStatus::empty);
    EXPECT_TRUE(pipe.send({{"status", "resolve"}}));
}

TEST(StdioPipe, WritesOneFlushedJsonLinePerMessage) {
    std::istringstream in("");
    std::stringstream out;
    StdioPipe pipe(in, out);
    json first = {
        {"action", "sync"}, {"status", "progress"}, {"data", {{"msg", "line\nbreak \xc3\xa9"}}}};
    EXPECT_TRUE(pipe.send(first));
    EXPECT_TRUE(pipe.send({{"action", "sync"}, {"status", "resolve"}, {"data", nullptr}}));
    std::string line1, line2, rest;
    ASSERT_TRUE(std::getline(out, line1));
    ASSERT_TRUE(std::getline(out, line2));
    // Exactly two lines: nothing else is written.
    EXPECT_FALSE(std::getline(out, rest));
    EXPECT_EQ(json::parse(line1), first);
    EXPECT_EQ(json::parse(line2)["status"], "resolve");
}

TEST(StdioPipe, FailedWriteReportsFalseFromThenOn) {
    std::istringstream in("");
    std::ostringstream out;
    StdioPipe pipe(in, out);
    // badbit makes the next write fail; clearing it afterwards does not restore the pipe, and
    // nothing reaches the buffer.
    out.setstate(std::ios::badbit);
    EXPECT_FALSE(pipe.send({{"status", "progress"}}));
    out.clear();
    EXPECT_FALSE(pipe.send({{"status", "resolve"}})) << "a broken output stays broken";
    EXPECT_EQ(out.str(), "");
}

}  // namespace
}  // namespace veltmark
