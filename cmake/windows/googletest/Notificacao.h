#pragma once
// GoogleTest's Notification for a toolchain without std::mutex (mingw-w64
// with win32 threads), on a Win32 event. Put in front of every unit with
// -include, together with GTEST_HAS_NOTIFICATION_=1.

#ifdef __cplusplus
namespace testing::internal {

class Notification {
public:
  Notification();
  ~Notification();
  Notification(const Notification&) = delete;
  Notification& operator=(const Notification&) = delete;
  void Notify();
  void WaitForNotification();

private:
  void* FEvento;
};

} // namespace testing::internal
#endif
