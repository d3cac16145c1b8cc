// Leave tracking: windows that asked (TrackMouseEvent with TME_LEAVE) hear WM_MOUSELEAVE once the
// pointer is no longer over them. The pointer moves only by SetCursorPos here (the scriptable
// user's hand), which reports each move.
#include "win32/errors.h"
#include "win32/user.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <vector>

namespace {

// Keeps the list of windows waiting for a leave message and posts it once. TrackMouseEvent adds,
// cancels or reports a request; ovw_user_pointer_moved takes each new pointer position, drops the
// windows it is no longer over and posts to those still alive. Both share the two containers under
// g_lock, which tracked and untrack expect their caller to hold.
std::mutex g_lock;
std::vector<HWND> g_tracked;
std::map<HWND, DWORD> g_hoverTime;  // the hover time each request named, reported back by TME_QUERY

// Only an exact match counts, so a pointer over a child window has left its parent.
bool pointer_over(HWND window, POINT screen) { return WindowFromPoint(screen) == window; }

bool tracked(HWND window) { return std::find(g_tracked.begin(), g_tracked.end(), window) != g_tracked.end(); }

void untrack(HWND window) {
  g_tracked.erase(std::remove(g_tracked.begin(), g_tracked.end(), window), g_tracked.end());
  g_hoverTime.erase(window);
}

}  // namespace

void ovw_user_pointer_moved(POINT screen);
void ovw_user_pointer_moved(POINT screen) {
  std::vector<HWND> watching;
  {
    // Copies the list so that the window checks below run without the lock.
    std::lock_guard<std::mutex> hold(g_lock);
    watching = g_tracked;
  }
  std::vector<HWND> left;
  for (HWND w : watching)
    if (!IsWindow(w) || !pointer_over(w, screen)) left.push_back(w);
  if (left.empty()) return;
  {
    std::lock_guard<std::mutex> hold(g_lock);
    // Removed before posting: a request is good for one message, and the window must ask again.
    for (HWND w : left) untrack(w);
  }
  for (HWND w : left)
    if (IsWindow(w)) PostMessageW(w, WM_MOUSELEAVE, 0, 0);
}

BOOL TrackMouseEvent(LPTRACKMOUSEEVENT track) {
  // Other flags, such as TME_HOVER, fail here.
  if (!track || track->cbSize != sizeof(TRACKMOUSEEVENT) ||
      (track->dwFlags & ~DWORD(TME_LEAVE | TME_QUERY | TME_CANCEL))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (track->dwFlags & TME_QUERY) {
    std::lock_guard<std::mutex> hold(g_lock);
    const bool asked = track->hwndTrack && tracked(track->hwndTrack);
    // The answer overwrites the caller's structure; an untracked window gives zero flags, a null
    // handle and zero hover time, still with TRUE.
    track->dwFlags = asked ? TME_LEAVE : 0;
    if (!asked) track->hwndTrack = nullptr;
    auto hover = asked ? g_hoverTime.find(track->hwndTrack) : g_hoverTime.end();
    track->dwHoverTime = hover == g_hoverTime.end() ? 0 : hover->second;
    return TRUE;
  }
  HWND window = track->hwndTrack;
  if (!IsWindow(window)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  if (track->dwFlags & TME_CANCEL) {
    std::lock_guard<std::mutex> hold(g_lock);
    if (track->dwFlags & TME_LEAVE) untrack(window);
    return TRUE;
  }
  if (!(track->dwFlags & TME_LEAVE)) return TRUE;
  POINT at{};
  GetCursorPos(&at);
  if (!pointer_over(window, at)) {
    PostMessageW(window, WM_MOUSELEAVE, 0, 0);
    return TRUE;
  }
  std::lock_guard<std::mutex> hold(g_lock);
  // A repeated request keeps one entry but replaces the hover time.
  if (!tracked(window)) g_tracked.push_back(window);
  g_hoverTime[window] = track->dwHoverTime;
  return TRUE;
}
