/*
 * Runs encode jobs one at a time on its own thread, in arrival order: encode queues a job under
 * the mutex and wakes the thread, run encodes it outside the lock and hands the result to post,
 * and the destructor sets stopping_ and joins.
 */
#include "serve/picture_encoder.h"

namespace host::serve {

PictureEncoder::PictureEncoder(Post post) : post_(std::move(post)), thread_([this] { run(); }) {}

PictureEncoder::~PictureEncoder() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_one();
  thread_.join();
}

void PictureEncoder::encode(FrameUpdate frame, Done done) {
  {
    const std::lock_guard lock(mutex_);
    jobs_.push_back({std::move(frame), std::move(done)});
  }
  wake_.notify_one();
}

void PictureEncoder::run() {
  for (;;) {
    Job job;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [&] { return stopping_ || !jobs_.empty(); });
      // Checked before the queue, so jobs still queued when stopping are dropped, not done.
      if (stopping_) return;
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    StreamUpdate update;
    try {
      update = encode_update(std::move(job.frame));
    } catch (const std::exception& e) {
      // Out of memory, or a picture zlib refused: the message goes without its pictures.
      update = {.type = job.frame.type, .rest = std::move(job.frame.rest)};
      update.rest["notices"] = {{{"kind", "error"}, {"text", std::string("pictures not sent: ") + e.what()}}};
      update.text = std::make_shared<const std::string>(message_text(update.type, update.rest, {}));
    }
    // done runs wherever post sends it, not on this thread.
    post_([done = std::move(job.done), update = std::move(update)]() mutable { done(std::move(update)); });
  }
}

}  // namespace host::serve
