#include "serve/http_server.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <deque>
#include <list>
#include <map>
#include <memory>
#include <set>

#include "files/code_page.h"
#include "files/error.h"
#include "serve/access_token.h"
#include "serve/picture_encoder.h"
#include "serve/request_guard.h"
#include "serve/request_handler.h"

namespace host::serve {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

// A client never drops behind by messages (later updates merge into what
// it has yet to receive); this bounds what one that never reads can hold.
constexpr std::size_t kMaxPendingBytes = 64 << 20;
// Updates given to the encoder and not yet back, at most.
constexpr std::size_t kMostUpdatesEncoding = 3;
constexpr std::size_t kMaxStreamClients = 64;
constexpr auto kIdleTimeout = std::chrono::seconds(60);  // for the next request on a kept connection
constexpr auto kHeadTimeout = std::chrono::seconds(10);  // for a request to arrive whole once begun
constexpr auto kDrainTime = std::chrono::seconds(5);
constexpr std::size_t kMaxDrained = 64 << 20;
constexpr auto kAcceptBackOff = std::chrono::milliseconds(100);
// Descriptors kept free below the process's limit: the modules, the
// exploring child and the reserve need some.
constexpr int kSpareDescriptors = 64;

class Server;

class StreamSession : public std::enable_shared_from_this<StreamSession> {
 public:
  StreamSession(tcp::socket socket, Server& server);
  ~StreamSession();
  void start(Request request);
  // The first message; from then on the client is offered every update.
  void welcome(std::shared_ptr<const std::string> hello);
  // A frame's update: written at once when the connection is free, else
  // merged into what the client has yet to receive.
  void offer(const StreamUpdate& update);
  // The rectangles asked for by ask_cuts(), drawn after every update offered so far.
  void give_cuts(const std::vector<std::size_t>& asked, const PicturePatches& cuts);

 private:
  void read();
  void write(std::shared_ptr<const std::string> message);
  void write_pending();
  void ask_cuts();
  void drop(websocket::close_code why);
  websocket::stream<beast::tcp_stream> ws_;
  Server& server_;
  beast::flat_buffer buffer_;
  PendingUpdate pending_;
  std::shared_ptr<const std::string> writing_;  // the message being written
  bool open_ = false, closing_ = false;
};

class HttpSession;

// One descriptor held open while all is well: when the process runs out,
// it is let go to accept the next waiting client and close it at once,
// instead of leaving the client waiting and the acceptor failing in a loop.
class ReserveDescriptor {
 public:
  ReserveDescriptor() { take(); }
  ~ReserveDescriptor() { release(); }
  void take() {
    if (fd_ < 0) fd_ = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  }
  void release() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
};

int connection_limit() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return 4096;
  return std::max(8, static_cast<int>(std::min<rlim_t>(limit.rlim_cur, 1 << 20)) - kSpareDescriptors);
}

class Server {
 public:
  Server(Workbench& workbench, const ServerOptions& options)
      : workbench_(workbench), acceptor_(io_), timer_(io_), accept_timer_(io_), signals_(io_, SIGINT, SIGTERM) {
    const auto address = asio::ip::make_address(options.host == "localhost" ? "127.0.0.1" : options.host);
    const tcp::endpoint endpoint(address, options.port);
    acceptor_.open(endpoint.protocol());
    acceptor_.set_option(asio::socket_base::reuse_address(true));
    acceptor_.bind(endpoint);
    acceptor_.listen();
    port_ = acceptor_.local_endpoint().port();
    // Beyond loopback (a tablet, a second screen): the machine's network
    // address is accepted as Host, and every client needs the token that
    // the printed address carries.
    std::vector<std::string> hosts = options.allowed_hosts;
    std::string shown = address.is_v6() ? "[" + address.to_string() + "]" : address.to_string();
    std::string token;
    if (listens_beyond_loopback(options.host)) {
      token = make_access_token();
      if (address.is_unspecified()) {
        // A machine without a network prints its loopback address.
        const auto lan = lan_address();
        if (lan) hosts.push_back(*lan);
        shown = lan.value_or("127.0.0.1");
      }
    }
    guard_ = std::make_unique<RequestGuard>(options.host, port_, hosts);
    guard_->require_token(token);
    url_ = "http://" + shown + ":" + std::to_string(port_) + "/" + (token.empty() ? "" : "?token=" + token);
  }

  const std::string& url() const { return url_; }
  Workbench& workbench() { return workbench_; }
  const RequestGuard& guard() const { return *guard_; }

  void run() {
    signals_.async_wait([this](beast::error_code, int) { io_.stop(); });
    accept();
    period_ = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / workbench_.rate()));
    next_frame_ = Clock::now() + period_;
    schedule_frame();
    io_.run();
    stopping_ = true;  // sessions still held by the io_context close without accepting more
  }

  // A new client gets the hello (made on the encoder's thread, in order
  // with the updates) and then every update after it.
  bool greet(const std::shared_ptr<StreamSession>& s);
  void remove(StreamSession* s) { streams_.erase(s); }
  std::size_t stream_count() const { return streams_.size() + greeting_.size(); }
  // The current whole pictures of `placements` for a client that missed
  // the frames that drew them (see the definition).
  void make_cuts(const std::weak_ptr<StreamSession>& s, const std::vector<std::size_t>& placements);

  // Connections open (requests and streams), and those waiting for a request.
  void opened() { ++connections_; }
  void closed() {
    --connections_;
    if (accept_paused_ && !stopping_ && connections_ < max_connections_) {
      accept_paused_ = false;
      accept();
    }
  }
  std::list<std::weak_ptr<HttpSession>>::iterator waiting(std::weak_ptr<HttpSession> s) {
    return waiting_.insert(waiting_.end(), std::move(s));
  }
  void done_waiting(std::list<std::weak_ptr<HttpSession>>::iterator it) { waiting_.erase(it); }

 private:
  void accept();
  void on_accept_error(const beast::error_code& ec);
  void make_room();
  void schedule_frame() {
    timer_.expires_at(next_frame_);
    timer_.async_wait([this](beast::error_code ec) {
      if (ec) return;
      const auto now = Clock::now();
      next_frame_ += period_;
      if (next_frame_ < now) next_frame_ = now + period_;  // fell behind: do not rush to catch up
      frame(now);
      schedule_frame();
    });
  }
  void frame(Clock::time_point now);
  // Encodes a frame's update and offers it to every client, in order.
  void send(FrameUpdate update);
  void broadcast(const StreamUpdate& update) {
    for (StreamSession* s : std::vector<StreamSession*>(streams_.begin(), streams_.end())) s->offer(update);
  }

  Workbench& workbench_;
  // Before the io_context: sessions its pending handlers keep alive leave this set as they go.
  std::set<StreamSession*> streams_;
  std::vector<std::weak_ptr<StreamSession>> greeting_;  // waiting for the hello being made
  // Placements whose whole picture is being cut for clients that fell behind, with those clients.
  std::map<std::size_t, std::vector<std::weak_ptr<StreamSession>>> cut_waiters_;
  std::size_t updates_encoding_ = 0;  // given to the encoder and not yet back
  std::list<std::weak_ptr<HttpSession>> waiting_;  // oldest first
  int connections_ = 0, max_connections_ = connection_limit();
  bool accept_paused_ = false, stopping_ = false;
  ReserveDescriptor reserve_;
  asio::io_context io_{1};
  tcp::acceptor acceptor_;
  asio::steady_timer timer_, accept_timer_;
  asio::signal_set signals_;
  std::unique_ptr<RequestGuard> guard_;
  unsigned short port_ = 0;
  std::string url_;
  Clock::duration period_{};
  Clock::time_point next_frame_{};
  // After the io_context: stopped (its thread joined) before the context goes.
  PictureEncoder encoder_{[this](std::function<void()> done) { asio::post(io_, std::move(done)); }};
};

void Server::frame(Clock::time_point now) {
  try {
    // An encoder that falls behind is not queued for: the frames' changes
    // wait in the pictures and values, and go out together.
    const auto watching = stream_count() == 0                    ? Workbench::Watching::nobody
                          : updates_encoding_ >= kMostUpdatesEncoding ? Workbench::Watching::later
                                                                 : Workbench::Watching::now;
    if (auto update = workbench_.tick(now, watching)) send(std::move(*update));
  } catch (const std::exception& e) {
    try {
      FrameUpdate failed;
      failed.rest["notices"] = {{{"kind", "error"}, {"text", printable_utf8(Error::one_line(e.what()))}}};
      send(std::move(failed));
    } catch (const std::exception&) {
    }
  }
}

void Server::send(FrameUpdate update) {
  ++updates_encoding_;
  encoder_.encode(std::move(update), [this](StreamUpdate encoded) {
    --updates_encoding_;
    broadcast(encoded);
  });
}

bool Server::greet(const std::shared_ptr<StreamSession>& s) {
  if (stream_count() >= kMaxStreamClients) return false;
  if (const auto hello = workbench_.kept_hello()) {
    streams_.insert(s.get());
    s->welcome(hello);
    return true;
  }
  if (greeting_.empty()) {  // else the hello being made is theirs too
    const std::uint64_t generation = workbench_.hello_generation();
    encoder_.encode(workbench_.hello_frame(), [this, generation](StreamUpdate hello) {
      workbench_.keep_hello(generation, hello.text);
      for (const auto& waiting : std::exchange(greeting_, {}))
        if (const auto session = waiting.lock()) {
          streams_.insert(session.get());
          session->welcome(hello.text);
        }
    });
  }
  greeting_.push_back(s);
  return true;
}

// A client whose pending rectangles of a placement do not nest gets the
// placement's whole picture, cut once for every client that wants it while
// the cut is being encoded: clients falling behind together cost one
// encoding per picture, not one each. Jobs run in order, so every update a
// joining client has received came from a frame drawn before the cut.
void Server::make_cuts(const std::weak_ptr<StreamSession>& s, const std::vector<std::size_t>& placements) {
  FrameUpdate frame{.type = ""};
  std::vector<std::size_t> asked;
  for (const std::size_t placement : placements) {
    auto [waiters, first] = cut_waiters_.try_emplace(placement);
    waiters->second.push_back(s);
    if (!first) continue;
    asked.push_back(placement);
    if (auto cut = workbench_.whole_picture(placement)) frame.cuts.push_back(std::move(*cut));
  }
  if (asked.empty()) return;
  encoder_.encode(std::move(frame), [this, asked](StreamUpdate cuts) {
    for (const std::size_t placement : asked) {
      auto waiters = cut_waiters_.extract(placement);
      if (waiters.empty()) continue;
      for (const auto& waiting : waiters.mapped())
        if (const auto session = waiting.lock()) session->give_cuts({placement}, cuts.pictures);
    }
  });
}

class HttpSession : public std::enable_shared_from_this<HttpSession> {
 public:
  HttpSession(tcp::socket socket, Server& server) : stream_(std::move(socket)), server_(server) { server_.opened(); }
  ~HttpSession() {
    stop_waiting();
    server_.closed();
  }
  void start() { read(kHeadTimeout); }
  // Ends the connection while it waits for a request (to make room).
  void evict() { close(); }

 private:
  void read(std::chrono::seconds timeout) {
    parser_.emplace();
    parser_->body_limit(kMaxRequestBody);
    parser_->header_limit(kMaxRequestHead);
    stream_.expires_after(timeout);
    waiting_ = server_.waiting(weak_from_this());
    http::async_read(stream_, buffer_, *parser_, [self = shared_from_this()](beast::error_code ec, std::size_t) {
      self->stop_waiting();
      self->on_read(ec);
    });
  }

  void stop_waiting() {
    if (waiting_) server_.done_waiting(*waiting_);
    waiting_.reset();
  }

  void on_read(beast::error_code ec) {
    if (ec == http::error::body_limit) {
      Request req = parser_->release();
      req.keep_alive(false);
      draining_ = true;
      return reply(error_response(req, 413, "the request body is larger than " + std::to_string(kMaxRequestBody) + " bytes"));
    }
    const bool not_http = ec && ec.category() == http::make_error_code(http::error::bad_target).category() &&
                          ec != http::error::end_of_stream && ec != http::error::partial_message;
    if (ec && !not_http) return close();  // closed, timed out or evicted
    if (not_http) {
      // A request that is not HTTP, or whose head is too long: one refusal, then the connection ends.
      Request req{http::verb::unknown, "/", 11};
      req.keep_alive(false);
      const bool long_head = ec == http::error::header_limit;
      return reply(error_response(req, long_head ? 431 : 400,
                                  long_head ? "the request head is larger than " + std::to_string(kMaxRequestHead) + " bytes"
                                            : "not an HTTP request: " + ec.message()));
    }
    Request req = parser_->release();
    if (websocket::is_upgrade(req)) return upgrade(std::move(req));
    reply(answer(server_.workbench(), server_.guard(), req, Clock::now()));
  }

  void upgrade(Request req) {
    if (auto refusal = refuse_foreign(server_.guard(), req)) return reply(std::move(*refusal));
    const std::string_view target(req.target().data(), req.target().size());
    if (target.substr(0, target.find('?')) != kStreamPath) return reply(error_response(req, 404, "no stream here"));
    if (server_.stream_count() >= kMaxStreamClients)
      return reply(error_response(req, 503, "too many pages are watching already"));
    stream_.expires_never();
    std::make_shared<StreamSession>(stream_.release_socket(), server_)->start(std::move(req));
  }

  void reply(Response res) {
    auto owned = std::make_shared<Response>(std::move(res));
    http::async_write(stream_, *owned, [self = shared_from_this(), owned](beast::error_code ec, std::size_t) {
      if (!ec && self->draining_) return self->drain();
      if (ec || !owned->keep_alive()) return self->close();
      self->read(kIdleTimeout);
    });
  }

  // After refusing an oversized body: stop sending, and read what the client
  // is still sending so that it gets to read the refusal instead of a reset.
  void drain() {
    beast::error_code ignored;
    stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
    stream_.expires_after(kDrainTime);
    discard_.resize(64 * 1024);
    discard_next();
  }
  void discard_next() {
    stream_.async_read_some(asio::buffer(discard_), [self = shared_from_this()](beast::error_code ec, std::size_t n) {
      self->drained_ += n;
      if (ec || self->drained_ > kMaxDrained) return self->close();
      self->discard_next();
    });
  }

  void close() {
    beast::error_code ec;
    stream_.socket().shutdown(tcp::socket::shutdown_both, ec);
    stream_.socket().close(ec);
  }

  beast::tcp_stream stream_;
  Server& server_;
  beast::flat_buffer buffer_;
  std::optional<http::request_parser<http::string_body>> parser_;
  std::optional<std::list<std::weak_ptr<HttpSession>>::iterator> waiting_;
  bool draining_ = false;
  std::vector<char> discard_;
  std::size_t drained_ = 0;
};

void Server::accept() {
  if (connections_ >= max_connections_) make_room();
  if (connections_ >= max_connections_) {
    accept_paused_ = true;  // resumed as a connection closes
    return;
  }
  acceptor_.async_accept([this](beast::error_code ec, tcp::socket socket) {
    if (ec) return on_accept_error(ec);
    beast::error_code ignored;
    socket.set_option(tcp::no_delay(true), ignored);
    std::make_shared<HttpSession>(std::move(socket), *this)->start();
    accept();
  });
}

// At the limit, the connection that has waited longest for a request goes:
// a client that sends its request promptly is always served.
void Server::make_room() {
  if (waiting_.empty()) return;
  if (const auto oldest = waiting_.front().lock()) oldest->evict();  // it leaves the list as its read ends
}

void Server::on_accept_error(const beast::error_code& ec) {
  if (ec == asio::error::operation_aborted) return;
  if (ec == asio::error::no_descriptors || ec.value() == ENFILE || ec == asio::error::no_buffer_space ||
      ec == asio::error::no_memory) {
    // Out of descriptors: take the waiting client with the reserve and
    // close it at once, so that it is not left hanging, and wait a while.
    reserve_.release();
    const int fd = ::accept4(acceptor_.native_handle(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd >= 0) ::close(fd);
    reserve_.take();
    make_room();
  }
  accept_timer_.expires_after(kAcceptBackOff);
  accept_timer_.async_wait([this](beast::error_code e) {
    if (!e) accept();
  });
}

StreamSession::StreamSession(tcp::socket socket, Server& server) : ws_(std::move(socket)), server_(server) {
  server_.opened();
}

StreamSession::~StreamSession() {
  server_.remove(this);
  server_.closed();
}

void StreamSession::start(Request request) {
  ws_.set_option(websocket::stream_base::timeout::suggested(beast::role_type::server));
  ws_.read_message_max(64 * 1024);
  // A message goes out as one frame, written whole as soon as it is
  // offered: cut into the default 4 KiB fragments, each fragment waits
  // for its own turn of the event loop, so that a large message trickles
  // out behind the frames while later ones pile up behind it.
  ws_.auto_fragment(false);
  ws_.async_accept(request, [self = shared_from_this()](beast::error_code ec) {
    if (ec) return;
    self->open_ = true;
    try {
      if (!self->server_.greet(self)) return self->drop(websocket::close_code::try_again_later);
    } catch (const std::exception&) {
      return self->drop(websocket::close_code::internal_error);
    }
    self->read();
  });
}

void StreamSession::welcome(std::shared_ptr<const std::string> hello) {
  if (open_ && !closing_) write(std::move(hello));
}

void StreamSession::read() {
  // Clients say nothing on the stream; reading keeps pings and the close handshake going.
  ws_.async_read(buffer_, [self = shared_from_this()](beast::error_code ec, std::size_t) {
    if (ec) {
      self->open_ = false;
      self->server_.remove(self.get());
      return;
    }
    self->buffer_.consume(self->buffer_.size());
    self->read();
  });
}

void StreamSession::drop(websocket::close_code why) {
  closing_ = true;
  server_.remove(this);
  pending_ = {};
  ws_.async_close(why, [self = shared_from_this()](beast::error_code) {});
}

void StreamSession::offer(const StreamUpdate& update) {
  if (!open_ || closing_) return;
  if (!writing_ && pending_.empty()) return write(update.text);
  pending_.add(update);
  if (pending_.bytes() > kMaxPendingBytes) return drop(websocket::close_code::try_again_later);
  ask_cuts();
  if (!writing_) write_pending();
}

void StreamSession::ask_cuts() {
  const std::vector<std::size_t> placements = pending_.wanting_cut();
  if (!placements.empty()) server_.make_cuts(weak_from_this(), placements);
}

void StreamSession::give_cuts(const std::vector<std::size_t>& asked, const PicturePatches& cuts) {
  if (!open_ || closing_) return;
  for (const std::size_t placement : asked) {
    const auto cut = cuts.find(placement);
    pending_.give_cut(placement, cut == cuts.end() ? std::nullopt : std::optional(cut->second));
  }
  if (!writing_) write_pending();
}

void StreamSession::write_pending() {
  if (pending_.ready()) write(std::make_shared<const std::string>(pending_.take()));
}

void StreamSession::write(std::shared_ptr<const std::string> message) {
  writing_ = std::move(message);
  ws_.text(true);
  ws_.async_write(asio::buffer(*writing_), [self = shared_from_this()](beast::error_code ec, std::size_t) {
    self->writing_.reset();
    if (ec) {
      self->open_ = false;
      self->server_.remove(self.get());
      return;
    }
    if (!self->closing_) self->write_pending();
  });
}

}  // namespace

void serve(Workbench& workbench, const ServerOptions& options, const std::function<void(const std::string&)>& ready) {
  std::unique_ptr<Server> server;
  try {
    server = std::make_unique<Server>(workbench, options);
  } catch (const boost::system::system_error& e) {
    throw Error("cannot listen on " + options.host + ":" + std::to_string(options.port) + ": " + e.code().message());
  }
  ready(server->url());
  server->run();
}

}  // namespace host::serve
