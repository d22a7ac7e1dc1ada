// The library caller: calls run on the thread that made the object, one at a time, while the
// window thread goes on with its events.
#include "caller/talk_worker.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

#include "fake_talk.h"

namespace wbu::manager {
namespace {

using namespace std::chrono_literals;

// Remembers where each call ran; OpenSession takes a while, as a silent bridge does.
class ThreadRecordingTalk final : public testing::FakeTalk {
 public:
  HRESULT answer(std::string_view method) override {
    callThread = std::this_thread::get_id();
    if (method == "OpenSession") {
      // The window thread must go on meanwhile: wait until it has shown it.
      for (int tick = 0; tick < 500 && !windowThreadWentOn; ++tick) std::this_thread::sleep_for(10ms);
      return S_OK;
    }
    return WBU_E_FAILURE;
  }
  std::thread::id madeOn;
  std::thread::id callThread;
  std::atomic<bool> windowThreadWentOn = false;
};

class TalkWorkerTest : public ::testing::Test {
 protected:
  ThreadRecordingTalk fake;
};

TEST_F(TalkWorkerTest, CallsRunOnTheThreadThatMadeTheObjectWhileEventsGoOn) {
  TalkWorker worker([this](IWbuTalk** talk) {
    fake.madeOn = std::this_thread::get_id();
    *talk = &fake;
    return S_OK;
  });
  ASSERT_EQ(worker.creation(), S_OK);
  EXPECT_NE(fake.madeOn, std::this_thread::get_id());

  QTimer tick;
  QObject::connect(&tick, &QTimer::timeout, [&] {
    if (worker.busy()) fake.windowThreadWentOn = true;
  });
  tick.start(5);
  EXPECT_EQ(worker.talk().OpenSession(), S_OK);
  EXPECT_TRUE(fake.windowThreadWentOn) << "the window thread took its timer events during the call";
  EXPECT_EQ(fake.callThread, fake.madeOn);
  EXPECT_EQ(worker.talk().CloseSession(), WBU_E_FAILURE) << "results come back as the object gave them";
  EXPECT_FALSE(worker.busy());
}

TEST_F(TalkWorkerTest, ACallFromInsideACallIsRefused) {
  TalkWorker worker([this](IWbuTalk** talk) {
    *talk = &fake;
    return S_OK;
  });
  bool refused = false;
  QTimer::singleShot(0, [&] {
    try {
      worker.talk().Scan();
    } catch (const std::logic_error&) {
      refused = true;
    }
    fake.windowThreadWentOn = true;
  });
  worker.talk().OpenSession();
  EXPECT_TRUE(refused);
}

TEST_F(TalkWorkerTest, AFailedCreationIsReportedAndTheObjectReleasedOnlyWhenMade) {
  {
    TalkWorker worker([](IWbuTalk** talk) {
      *talk = nullptr;
      return static_cast<HRESULT>(0x80040154);  // class not registered
    });
    EXPECT_EQ(worker.creation(), static_cast<HRESULT>(0x80040154));
    EXPECT_THROW(worker.talk(), std::logic_error);
  }
  {
    TalkWorker worker([this](IWbuTalk** talk) {
      *talk = &fake;
      return S_OK;
    });
  }
  EXPECT_TRUE(fake.released) << "released by the worker when it ends";
}

}  // namespace
}  // namespace wbu::manager

// The event loop needs its application for the whole run, gone before the static objects.
int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
