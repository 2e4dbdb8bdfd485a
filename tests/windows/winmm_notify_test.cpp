// A mixer's change notification: from the message-only window to the
// handler, through Qt's event loop on the main thread.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

#include "audio/platform/winmm/WinmmMixer.h"

// Last: winmm's macros share the mixer enums' names.
#include <windows.h>
// After windows.h, which it needs.
#include <mmsystem.h>

namespace {

using namespace mixer;

// Windows tells every open handle of a mixer about a control change by a
// message to the window given at mixerOpen. Wine sends none, so the message
// is posted here as the system would post it; what is tested is its way from
// the window to the handler, on this thread, through Qt's event loop.
TEST(WinmmMixer, ControlChangeMessageReachesTheHandlerOnTheMainThread) {
    WinmmMixerSystem system;
    std::vector<std::pair<uintptr_t, uint32_t>> seen;
    const Qt::HANDLE mainThread = QThread::currentThreadId();
    bool onMainThread = true;
    std::unique_ptr<MixerDevice> device;
    ASSERT_EQ(system.mixerOpen(device, 0,
                               [&](uintptr_t handle, uint32_t id) {
                                   seen.emplace_back(handle, id);
                                   onMainThread = QThread::currentThreadId() == mainThread;
                               }),
              MMSYSERR_NOERROR);
    HWND window = FindWindowExW(HWND_MESSAGE, nullptr, L"MorrigalstaneMixerNotify", nullptr);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(PostMessageW(window, MM_MIXM_CONTROL_CHANGE, 0x1234, 7));
    const QDeadlineTimer deadline(3000);
    while (seen.empty() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].first, 0x1234u);
    EXPECT_EQ(seen[0].second, 7u);
    EXPECT_TRUE(onMainThread);

    // A closed device's window is gone: nothing is reported any more.
    device.reset();
    EXPECT_EQ(FindWindowExW(HWND_MESSAGE, nullptr, L"MorrigalstaneMixerNotify", nullptr), nullptr);
}

}  // namespace
