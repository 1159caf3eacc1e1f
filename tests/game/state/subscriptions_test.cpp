/*
 * Checks that a Subscriptions object takes off the handlers added through it and leaves others
 * alone, whether by RemoveAll, by its destructor or when a copy of it dies. Each test declares its
 * listeners and signals before the Subscriptions, so both outlive the removal that runs at the end
 * of the scope.
 */
#include "game/state/subscriptions.h"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace Kelvara {
namespace {

struct Listener {
    std::vector<std::string>* journal;
    std::string name;
    void OnPing() { journal->push_back(name); }
    void OnValue(int v) { journal->push_back(name + ":" + std::to_string(v)); }
};

TEST(Subscriptions, RemoveAllTakesOffExactlyItsOwnHandlers) {
    std::vector<std::string> journal;
    Listener mine{&journal, "mine"}, other{&journal, "other"};
    Signal<> ping{"Test.Ping"};
    Signal<int> value{"Test.Value"};
    ping.Subscribe(&other, &Listener::OnPing);
    Subscriptions subs;
    subs.Add(ping, &mine, &Listener::OnPing);
    subs.Add(value, &mine, &Listener::OnValue);
    ping.Publish();
    value.Publish(3);
    // "other" comes first because it subscribed first: the expectation pins the call order as well
    // as the set of handlers.
    EXPECT_EQ(journal, (std::vector<std::string>{"other", "mine", "mine:3"}));

    subs.RemoveAll();
    journal.clear();
    ping.Publish();
    value.Publish(4);
    EXPECT_EQ(journal, (std::vector<std::string>{"other"}));
    EXPECT_EQ(subs.GetCount(), 0u);
}

TEST(Subscriptions, AForgottenRemovalEndsWithItsOwner) {
    std::vector<std::string> journal;
    Listener l{&journal, "gone"};
    Signal<> ping{"Test.Ping"};
    {
        Subscriptions subs;
        subs.Add(ping, &l, &Listener::OnPing);
        EXPECT_EQ(ping.GetSubscriberCount(), 1u);
    }
    EXPECT_EQ(ping.GetSubscriberCount(), 0u);
}

TEST(Subscriptions, ACopyHoldsNoneOfTheOriginals) {
    std::vector<std::string> journal;
    Listener l{&journal, "l"};
    Signal<> ping{"Test.Ping"};
    Subscriptions original;
    original.Add(ping, &l, &Listener::OnPing);
    std::optional<Subscriptions> copy(original);  // a cloned behaviour
    EXPECT_EQ(copy->GetCount(), 0u);
    // Had the copy taken over the entry, its destructor would unsubscribe here and the count below
    // would be 0.
    copy.reset();
    EXPECT_EQ(ping.GetSubscriberCount(), 1u);  // the original still holds its handler
}

}  // namespace
}  // namespace Kelvara
