#pragma once

// A screen whose foreground window is the one the operator clicked or activated last learns that
// from events that arrive between readings. A front end that runs the whole time turns the
// listening on and hands the events over as they come; a one-shot command never does, and the
// screen then decides every reading from what it can see at that moment.

namespace tarnwick::platform {

class ForegroundEvents {
  public:
    virtual ~ForegroundEvents() = default;

    // Starts listening. Returns a file descriptor that becomes readable when events arrive, or -1
    // when the screen cannot listen (it then decides every reading without history).
    virtual int listen() = 0;
    // Handles whatever has arrived, without waiting for more. Call it when the descriptor is
    // readable and before the front end goes idle: replies read off the connection meanwhile may
    // have brought events along that the descriptor no longer shows.
    virtual void handleEvents() = 0;
};

}  // namespace tarnwick::platform
