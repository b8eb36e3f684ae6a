// The thread that encodes the stream's pictures, so that the thread that
// runs the frames and answers requests never waits for PNG and base64.
// Jobs are done in the order given; each result goes back through `post`
// to the thread that gave the job, which alone touches the result's
// receiver. The job's data is handed over whole: nothing is shared.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "serve/stream_update.h"

namespace host::serve {

class PictureEncoder {
 public:
  using Post = std::function<void(std::function<void()>)>;
  using Done = std::function<void(StreamUpdate)>;

  explicit PictureEncoder(Post post);
  // Stops after the job under way; jobs not begun are dropped.
  ~PictureEncoder();
  PictureEncoder(const PictureEncoder&) = delete;
  PictureEncoder& operator=(const PictureEncoder&) = delete;

  // Encodes `frame`; `done` is then called with the result through `post`.
  void encode(FrameUpdate frame, Done done);

 private:
  struct Job {
    FrameUpdate frame;
    Done done;
  };
  void run();

  Post post_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Job> jobs_;
  bool stopping_ = false;
  std::thread thread_;  // last: it starts once the rest is made
};

}  // namespace host::serve
