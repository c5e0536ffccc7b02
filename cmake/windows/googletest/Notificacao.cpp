/*
 * A manual-reset event, created unsignaled, carries the notification: once Notify sets it, present
 * and later waits all return.
 */
#include "Notificacao.h"

#include <windows.h>

namespace testing::internal {

Notification::Notification() : FEvento(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}

Notification::~Notification() {
  CloseHandle(FEvento);
}

void Notification::Notify() {
  SetEvent(FEvento);
}

void Notification::WaitForNotification() {
  WaitForSingleObject(FEvento, INFINITE);
}

} // namespace testing::internal
