// The question whether the terminal shows pixels, played as replies on a
// clock the test sets: which form the page takes, which replies count, and
// when the presenter stops waiting for them.
#include "presenters/terminal/PixelProbe.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "presenters/terminal/EscapeSequences.h"

namespace qw {
namespace {

using std::chrono::milliseconds;
using Kind = TerminalReply::Kind;

// A reply at `at_ms` after the queries went out; a tick (the presenter's
// wait ending with nothing read) when `tick`.
struct Event {
  // Only a tick's time reaches the probe. Take is given no time, so for a reply this number just
  // tells the reader when it came, and its place in the list decides whether it counts.
  int at_ms;
  bool tick = false;
  TerminalReply reply{};
};
// For device attributes, pixels means that sixel is among them; for a kitty answer, that the
// terminal said OK.
Event Reply(int at_ms, Kind kind, bool pixels = false) { return {at_ms, false, {kind, pixels}}; }
Event Tick(int at_ms) { return {at_ms, true, {}}; }

// Plays each case through a new probe in the presenter's order: Ask, Sent, the events, then
// Choose. The attributes are the last answer waited for, because their query goes out after the
// kitty one.
TEST(PixelProbe, ThePageTakesTheFormTheAnswersAllow) {
  // The choice and known_without_pixels go to the probe's constructor; asks, page and unconfirmed
  // are what is expected of it.
  struct Case {
    const char* name;
    GraphicsChoice choice;
    bool known_without_pixels;
    std::vector<Event> events;
    bool asks;
    PageOutput page;
    bool unconfirmed;
  };
  // With no usable answer kAuto falls back to blocks, while kPixels falls back to sixel and marks
  // it unconfirmed. The limit is 300 ms: after a tick at 299 a reply still counts, but a tick at
  // 300 closes the question, so the reply noted at 301 is dropped. A terminal known to have no
  // pixels is never asked, and a reply that comes anyway changes nothing.
  const Case cases[] = {
      {"blocks: never asked", GraphicsChoice::kBlocks, false, {}, false, PageOutput::kBlocks, false},
      {"sixel in the attributes",
       GraphicsChoice::kAuto,
       false,
       {Reply(20, Kind::kDeviceAttributes, true)},
       true,
       PageOutput::kSixel,
       false},
      {"attributes without sixel",
       GraphicsChoice::kAuto,
       false,
       {Reply(20, Kind::kDeviceAttributes)},
       true,
       PageOutput::kBlocks,
       false},
      {"the kitty answer first wins",
       GraphicsChoice::kAuto,
       false,
       {Reply(10, Kind::kKittyGraphics, true), Reply(11, Kind::kDeviceAttributes, true)},
       true,
       PageOutput::kKitty,
       false},
      {"a kitty refusal, then sixel",
       GraphicsChoice::kAuto,
       false,
       {Reply(10, Kind::kKittyGraphics), Reply(11, Kind::kDeviceAttributes, true)},
       true,
       PageOutput::kSixel,
       false},
      {"no answer in time", GraphicsChoice::kAuto, false, {Tick(300)}, true, PageOutput::kBlocks, false},
      {"an answer just in time",
       GraphicsChoice::kAuto,
       false,
       {Tick(299), Reply(299, Kind::kDeviceAttributes, true)},
       true,
       PageOutput::kSixel,
       false},
      {"an answer after the time is dropped",
       GraphicsChoice::kAuto,
       false,
       {Tick(300), Reply(301, Kind::kDeviceAttributes, true)},
       true,
       PageOutput::kBlocks,
       false},
      {"the attributes end the wait: a kitty answer after them is dropped",
       GraphicsChoice::kAuto,
       false,
       {Reply(10, Kind::kDeviceAttributes), Reply(11, Kind::kKittyGraphics, true)},
       true,
       PageOutput::kBlocks,
       false},
      {"another reply does not end the wait",
       GraphicsChoice::kAuto,
       false,
       {Reply(10, Kind::kOther), Reply(20, Kind::kDeviceAttributes, true)},
       true,
       PageOutput::kSixel,
       false},
      {"pixels asked for and no answer: sixel, unconfirmed",
       GraphicsChoice::kPixels,
       false,
       {Tick(300)},
       true,
       PageOutput::kSixel,
       true},
      {"pixels asked for, attributes without sixel: unconfirmed",
       GraphicsChoice::kPixels,
       false,
       {Reply(20, Kind::kDeviceAttributes)},
       true,
       PageOutput::kSixel,
       true},
      {"pixels asked for, kitty answers",
       GraphicsChoice::kPixels,
       false,
       {Reply(10, Kind::kKittyGraphics, true), Reply(11, Kind::kDeviceAttributes)},
       true,
       PageOutput::kKitty,
       false},
      {"a terminal known without pixels is not asked",
       GraphicsChoice::kAuto,
       true,
       {Reply(10, Kind::kDeviceAttributes, true)},
       false,
       PageOutput::kBlocks,
       false},
      {"known without pixels, pixels asked for", GraphicsChoice::kPixels, true, {}, false, PageOutput::kSixel, true},
  };
  for (const Case& c : cases) {
    PixelProbe probe(c.choice, c.known_without_pixels);
    const PixelProbe::Clock::time_point sent{};
    const std::string queries = probe.Ask();
    EXPECT_EQ(!queries.empty(), c.asks) << c.name;
    // Sent starts the wait for answers, so it is left out when there was nothing to send.
    if (!queries.empty()) probe.Sent(sent);
    for (const Event& e : c.events) {
      if (e.tick)
        probe.Tick(sent + milliseconds(e.at_ms));
      else
        probe.Take(e.reply);
    }
    // Choose has to run before unconfirmed is read, which stays false until a page has been
    // chosen.
    EXPECT_EQ(probe.Choose(), c.page) << c.name;
    EXPECT_EQ(probe.unconfirmed(), c.unconfirmed) << c.name;
  }
}

// The queries go out once, and the presenter waits for their answers only
// until the last has come or the time to answer is over.
TEST(PixelProbe, AsksOnceAndWaitsOnlyWhileAnswersAreDue) {
  // Making the probe does not start the wait; the deadline is set once Sent gives the time.
  PixelProbe probe(GraphicsChoice::kAuto, false);
  EXPECT_FALSE(probe.awaiting());
  // The order matters: a terminal that answers in turn has dealt with the kitty query by the time
  // its attributes arrive, so these can end the wait.
  EXPECT_EQ(probe.Ask(), std::string(esc::kKittyQuery) + esc::kDeviceAttributesQuery);
  EXPECT_EQ(probe.Ask(), "");
  const PixelProbe::Clock::time_point sent{};
  probe.Sent(sent);
  EXPECT_EQ(probe.deadline(), sent + PixelProbe::kAnswerWait);
  // A good kitty answer settles the form of the page but not the wait: the attributes are still
  // due, and arriving later they would otherwise come unexpected.
  probe.Take({Kind::kKittyGraphics, true});
  EXPECT_TRUE(probe.awaiting());
  probe.Take({Kind::kDeviceAttributes, false});
  EXPECT_FALSE(probe.awaiting());
  EXPECT_EQ(probe.deadline(), std::nullopt);
}

// An unconfirmed page is said so only when it was shown: a run in text
// that asked for pixels never chose a page.
TEST(PixelProbe, NothingIsUnconfirmedBeforeThePageIsShown) {
  // Everything that makes a page unconfirmed is here, pixels asked for and the time run out
  // without an answer, except the call to Choose.
  PixelProbe probe(GraphicsChoice::kPixels, false);
  probe.Sent({});
  probe.Tick(PixelProbe::Clock::time_point{} + PixelProbe::kAnswerWait);
  EXPECT_FALSE(probe.unconfirmed());
}

// Either the terminal's name or the multiplexer flag is enough. The same "xterm-256color" gives
// false without the flag and true with it, "screen-256color" and "tmux-256color" give true on
// their own, and "linux" counts only as the whole name, since "linux-16color" gives false.
TEST(PixelProbe, TerminalsKnownWithoutPixels) {
  struct Case {
    const char* term;
    bool multiplexer;
    bool known;
  };
  const Case cases[] = {
      {"xterm-256color", false, false}, {"xterm-kitty", false, false},  {"xterm-256color", true, true},
      {"screen-256color", false, true}, {"tmux-256color", false, true}, {"linux", false, true},
      {"linux-16color", false, false},
  };
  for (const Case& c : cases) EXPECT_EQ(KnownWithoutPixels(c.term, c.multiplexer), c.known) << c.term;
}

}  // namespace
}  // namespace qw
