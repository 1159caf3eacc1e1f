/*
 * Checks how Signal delivers calls and how EventSystem's signals reach the event log. The Signal
 * tests build a local signal, let small handlers append to a journal and compare the whole
 * journal, so a missing, extra or misplaced call shows. The EventSystem tests use the one shared
 * instance, publish between opening and closing the log, then parse the file and compare names and
 * argument text. The last test pins how floats become JSON.
 */
#include <filesystem>
#include <fstream>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/base/event_log.h"
#include "engine/base/json.h"
#include "game/data/level.h"
#include "game/state/event_system.h"

namespace Kelvara {
namespace {

// Records every call into a shared journal, so order across subscribers is visible.
struct Listener {
    // Not owned: the test's vector must outlive the listener. Signals are given the listener's own
    // address, so a listener has to stay alive while it is subscribed.
    std::vector<std::string>* journal;
    std::string name;
    void OnPing() { journal->push_back(name); }
    void OnValue(int v) { journal->push_back(name + ":" + std::to_string(v)); }
    void OnOther() { journal->push_back(name + "-other"); }
};

// The same target and handler subscribed twice is kept as two entries, not merged: Publish(7)
// calls a, b, then a again.
TEST(Signal, CallsInSubscriptionOrderOncePerEntry) {
    std::vector<std::string> journal;
    Listener a{&journal, "a"}, b{&journal, "b"};
    Signal<int> s{"Test.Value"};
    s.Subscribe(&a, &Listener::OnValue);
    s.Subscribe(&b, &Listener::OnValue);
    s.Subscribe(&a, &Listener::OnValue);
    s.Publish(7);
    EXPECT_EQ(journal, (std::vector<std::string>{"a:7", "b:7", "a:7"}));
}

// The list a, b, a, a-other loses its third entry, so publishing gives a, b, a-other; removing the
// first match instead would give b, a, a-other.
TEST(Signal, UnsubscribeRemovesTheMostRecentEqualEntryOnly) {
    std::vector<std::string> journal;
    Listener a{&journal, "a"}, b{&journal, "b"};
    Signal<> s{"Test.Ping"};
    s.Subscribe(&a, &Listener::OnPing);
    s.Subscribe(&b, &Listener::OnPing);
    s.Subscribe(&a, &Listener::OnPing);
    s.Subscribe(&a, &Listener::OnOther);
    s.Unsubscribe(&a, &Listener::OnPing);
    s.Publish();
    // The later "a" went; the first one and the other handler of the same target stay.
    EXPECT_EQ(journal, (std::vector<std::string>{"a", "b", "a-other"}));

    // A pair that is not there, or the right handler on another target: no change.
    s.Unsubscribe(&b, &Listener::OnOther);
    Listener c{&journal, "c"};
    s.Unsubscribe(&c, &Listener::OnPing);
    EXPECT_EQ(s.GetSubscriberCount(), 3u);
}

TEST(Signal, PublishWithNobodyDoesNothing) {
    Signal<int> s{"Test.Value"};
    EXPECT_NO_THROW(s.Publish(1));
    Signal<> fresh{"Test.Ping"};
    // The cast picks the overload for plain functions, since a bare nullptr has no signature.
    // Removing from an empty list changes nothing.
    fresh.Unsubscribe(static_cast<void (*)()>(nullptr));
    EXPECT_EQ(fresh.GetSubscriberCount(), 0u);
}

// A handler that changes the list during a publication changes only later publications.
struct SelfRemover {
    Signal<>* signal;
    std::vector<std::string>* journal;
    Listener* toAdd = nullptr;
    Listener* toRemove = nullptr;
    // Removes itself while its own call is still running, then edits the entries around it; a
    // publication walking the live list could skip or repeat handlers here.
    void Handle() {
        journal->push_back("self");
        signal->Unsubscribe(this, &SelfRemover::Handle);
        if (toAdd)
            signal->Subscribe(toAdd, &Listener::OnPing);
        if (toRemove)
            signal->Unsubscribe(toRemove, &Listener::OnPing);
    }
};

// Publish works on the list as it was when it began: in the first round "added" is not called and
// "after" still is, though it was removed before its turn.
TEST(Signal, ChangesDuringAPublicationApplyToTheNextOne) {
    std::vector<std::string> journal;
    Signal<> s{"Test.Ping"};
    Listener before{&journal, "before"}, after{&journal, "after"}, added{&journal, "added"};
    SelfRemover self{&s, &journal, &added, &after};
    s.Subscribe(&before, &Listener::OnPing);
    s.Subscribe(&self, &SelfRemover::Handle);
    s.Subscribe(&after, &Listener::OnPing);

    s.Publish();
    EXPECT_EQ(journal, (std::vector<std::string>{"before", "self", "after"}));
    journal.clear();
    s.Publish();
    EXPECT_EQ(journal, (std::vector<std::string>{"before", "added"}));
}

struct Thrower {
    void Fail() { throw std::runtime_error("handler failed"); }
};

// The exception leaves through Publish, so "last" is not called in that round. With the thrower
// gone both listeners run again, so the failed round lost no entry.
TEST(Signal, AThrowingHandlerStopsThePublicationAndReachesThePublisher) {
    std::vector<std::string> journal;
    Signal<> s{"Test.Ping"};
    Listener first{&journal, "first"}, last{&journal, "last"};
    Thrower thrower;
    s.Subscribe(&first, &Listener::OnPing);
    s.Subscribe(&thrower, &Thrower::Fail);
    s.Subscribe(&last, &Listener::OnPing);
    EXPECT_THROW(s.Publish(), std::runtime_error);
    EXPECT_EQ(journal, (std::vector<std::string>{"first"}));
    // The list itself is intact.
    s.Unsubscribe(&thrower, &Thrower::Fail);
    journal.clear();
    s.Publish();
    EXPECT_EQ(journal, (std::vector<std::string>{"first", "last"}));
}

int freeCalls = 0;
void FreeHandler(int v) {
    freeCalls += v;
}

TEST(Signal, FreeFunctionsAndKeyedCallables) {
    Signal<int> s{"Test.Value"};
    int lambdaSum = 0;
    int key1 = 0, key2 = 0;
    s.Subscribe(&FreeHandler);
    // A lambda cannot be compared, so the key's address stands for it: both keys hold 0 and still
    // name separate entries. Publish(2) adds 2 and 200, giving 202; with key2 gone, Publish(1)
    // adds 1 for 203.
    s.SubscribeKey(&key1, [&](int v) { lambdaSum += v; });
    s.SubscribeKey(&key2, [&](int v) { lambdaSum += 100 * v; });
    s.Publish(2);
    EXPECT_EQ(freeCalls, 2);
    EXPECT_EQ(lambdaSum, 202);
    s.UnsubscribeKey(&key2);
    s.Unsubscribe(&FreeHandler);
    s.Publish(1);
    EXPECT_EQ(freeCalls, 2);
    EXPECT_EQ(lambdaSum, 203);
}

TEST(EventSystem, IsOneInstanceAndSignalsKnowTheirFullNames) {
    EventSystem& bus = EventSystem::Instance();
    EXPECT_EQ(&bus, &EventSystem::Instance());
    EXPECT_EQ(bus.GameStepsEvents.ChangeGameStep.GetName(), "GameStepsEvents.ChangeGameStep");
    EXPECT_EQ(bus.VibrationEvents.ContinousVibrate.GetName(), "VibrationEvents.ContinousVibrate");
    EXPECT_EQ(bus.UiEvents.LevelCompleteTaskStepUpdate.GetName(),
              "UiEvents.LevelCompleteTaskStepUpdate");
}

// Reads one JSON value per line. A file that cannot be opened gives an empty vector; a malformed
// line makes parse throw, which fails the test.
std::vector<nlohmann::json> ReadLines(const std::filesystem::path& file) {
    std::vector<nlohmann::json> out;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);)
        if (!line.empty())
            out.push_back(nlohmann::json::parse(line));
    return out;
}

TEST(EventSystem, PublicationsGoToTheEventLogWithTheirArguments) {
    auto file = std::filesystem::temp_directory_path() / "kelvara_game_bus_events.jsonl";
    ASSERT_TRUE(EventLog::Open(file));
    auto& bus = EventSystem::Instance();
    Step step;
    step.index = 2;
    step.type = StepType::painting;
    bus.GameStepsEvents.HandTutorStateChange.Publish(true, Vec3(1, 2.5f, 0), Vec3(0.1f, 0, 3));
    bus.GameStepsEvents.ChangeMeshColor.Publish(Rgba(1, 0.5f, 0, 1), Rgba(0, 0, 0, 1), 2);
    bus.GameStepsEvents.HitLblChangeState.Publish(false, "");
    bus.GameStepsEvents.UpdateProgressBar.Publish(0.1f);
    bus.MainEvents.GameInitialized.Publish();
    EventLog::Close();

    auto lines = ReadLines(file);
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0]["event"], "GameStepsEvents.HandTutorStateChange");
    EXPECT_EQ(lines[0]["args"].dump(), "[true,[1,2.5,0],[0.1,0,3]]");
    EXPECT_EQ(lines[1]["args"].dump(), "[[1,0.5,0,1],[0,0,0,1],2]");
    EXPECT_EQ(lines[2]["args"].dump(), "[false,\"\"]");
    EXPECT_EQ(lines[3]["args"].dump(), "[0.1]");
    EXPECT_EQ(lines[4]["event"], "MainEvents.GameInitialized");
    EXPECT_EQ(lines[4]["args"].dump(), "[]");
    EXPECT_EQ(EventArgToJson(step).dump(), R"({"index":2,"type":"painting"})");
    std::filesystem::remove(file);
}

TEST(EventSystem, AFloatArgumentPrintsAsItsShortestTextReadAsJson) {
    struct Case {
        float v;
        const char* printed;
    };
    // 3.0f prints as 3 because its text reads back as a JSON integer, and -0.0f loses its sign;
    // 1e10f reads back as a floating-point number, so the dump ends in .0. NaN and infinity have
    // no JSON number and become null.
    const Case cases[] = {{0.1f, "0.1"},
                          {-2.5f, "-2.5"},
                          {3.0f, "3"},
                          {-0.0f, "0"},
                          {16777216.0f, "16777216"},
                          {1e10f, "10000000000.0"},
                          {1e-7f, "1e-07"},
                          {1e-40f, "1e-40"},
                          {3.4028235e38f, "3.4028235e+38"},
                          {std::numeric_limits<float>::quiet_NaN(), "null"},
                          {std::numeric_limits<float>::infinity(), "null"}};
    for (const Case& c : cases) {
        // The dump would print null even for a stored NaN, so the comparison with the parsed text
        // also shows that the value itself is null.
        const nlohmann::ordered_json j = EventArgToJson(c.v);
        EXPECT_EQ(j.dump(), c.printed) << c.v;
        EXPECT_EQ(j, nlohmann::ordered_json::parse(Json::FormatFloat(c.v))) << c.v;
    }
}

}  // namespace
}  // namespace Kelvara
