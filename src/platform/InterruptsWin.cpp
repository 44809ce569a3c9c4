// Ctrl-C, Ctrl-Break and the console closing, over the console control
// handler. The system calls the handler on a thread of its own: while a
// guard is held the event is only noted, and the last guard to end then ends
// the process as the system would have (STATUS_CONTROL_C_EXIT). Outside a
// guard the handler ends the process itself, holding the lock, so that no
// guard can begin (and no file be begun) between the decision and the exit.
#ifdef _WIN32
#include "platform/Interrupts.h"

#include "platform/WinApi.h"

namespace tevo::platform {

namespace {

constexpr UINT kControlCExit = 0xC000013A;  // STATUS_CONTROL_C_EXIT

// The process's interrupt state: the console handler is process-wide.
struct TInterruptState {
  CRITICAL_SECTION Lock;
  int Depth = 0;
  bool bPending = false;
  TInterruptState() {
    InitializeCriticalSection(&Lock);
    SetConsoleCtrlHandler(&OnControl, TRUE);
  }
  static BOOL WINAPI OnControl(DWORD event);
};

TInterruptState& State() {
  static TInterruptState state;
  return state;
}

BOOL WINAPI TInterruptState::OnControl(DWORD event) {
  TInterruptState& s = State();
  EnterCriticalSection(&s.Lock);
  if (s.Depth > 0) {
    s.bPending = true;
    LeaveCriticalSection(&s.Lock);
    // A closing console ends the process once this returns: wait for the guard.
    if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT) Sleep(INFINITE);
    return TRUE;
  }
  ExitProcess(kControlCExit);
}

}  // namespace

TInterruptGuard::TInterruptGuard() {
  TInterruptState& s = State();
  EnterCriticalSection(&s.Lock);
  ++s.Depth;
  LeaveCriticalSection(&s.Lock);
}

TInterruptGuard::~TInterruptGuard() {
  TInterruptState& s = State();
  EnterCriticalSection(&s.Lock);
  if (--s.Depth == 0 && s.bPending) ExitProcess(kControlCExit);
  LeaveCriticalSection(&s.Lock);
}

}  // namespace tevo::platform
#endif  // _WIN32
