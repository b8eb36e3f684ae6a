#include "serve/http_server.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <deque>
#include <memory>
#include <set>

#include "files/error.h"
#include "serve/request_guard.h"
#include "serve/web_assets.h"

namespace host::serve {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using Request = http::request<http::string_body>;
using Response = http::response<http::string_body>;

constexpr std::size_t kMaxQueuedMessages = 256;  // a client this far behind is dropped
constexpr auto kIdleTimeout = std::chrono::seconds(60);
constexpr auto kDrainTime = std::chrono::seconds(5);
constexpr std::size_t kMaxDrained = 64 << 20;

class Server;

class StreamSession : public std::enable_shared_from_this<StreamSession> {
 public:
  StreamSession(tcp::socket socket, Server& server) : ws_(std::move(socket)), server_(server) {}
  ~StreamSession();
  void start(Request request);
  void send(std::shared_ptr<const std::string> message);

 private:
  void read();
  void write_next();
  websocket::stream<beast::tcp_stream> ws_;
  Server& server_;
  beast::flat_buffer buffer_;
  std::deque<std::shared_ptr<const std::string>> queue_;
  bool open_ = false, closing_ = false;
};

class Server {
 public:
  Server(Workbench& workbench, const ServerOptions& options)
      : workbench_(workbench), acceptor_(io_), timer_(io_), signals_(io_, SIGINT, SIGTERM) {
    const auto address = asio::ip::make_address(options.host == "localhost" ? "127.0.0.1" : options.host);
    const tcp::endpoint endpoint(address, options.port);
    acceptor_.open(endpoint.protocol());
    acceptor_.set_option(asio::socket_base::reuse_address(true));
    acceptor_.bind(endpoint);
    acceptor_.listen();
    port_ = acceptor_.local_endpoint().port();
    guard_ = std::make_unique<RequestGuard>(options.host, port_, options.allowed_hosts);
    url_ = "http://" + (address.is_v6() ? "[" + address.to_string() + "]" : address.to_string()) + ":" +
           std::to_string(port_) + "/";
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
  }

  void add(StreamSession* s) { streams_.insert(s); }
  void remove(StreamSession* s) { streams_.erase(s); }
  void broadcast(const nlohmann::json& message) {
    if (streams_.empty()) return;
    auto text = std::make_shared<const std::string>(message.dump());
    for (StreamSession* s : std::vector<StreamSession*>(streams_.begin(), streams_.end())) s->send(text);
  }

 private:
  void accept();
  void schedule_frame() {
    timer_.expires_at(next_frame_);
    timer_.async_wait([this](beast::error_code ec) {
      if (ec) return;
      const auto now = Clock::now();
      next_frame_ += period_;
      if (next_frame_ < now) next_frame_ = now + period_;  // fell behind: do not rush to catch up
      try {
        if (auto update = workbench_.tick(now)) broadcast(*update);
      } catch (const std::exception& e) {
        broadcast({{"type", "update"}, {"notices", {{{"kind", "error"}, {"text", Error::one_line(e.what())}}}}});
      }
      schedule_frame();
    });
  }

  Workbench& workbench_;
  // Before the io_context: sessions its pending handlers keep alive leave this set as they go.
  std::set<StreamSession*> streams_;
  asio::io_context io_{1};
  tcp::acceptor acceptor_;
  asio::steady_timer timer_;
  asio::signal_set signals_;
  std::unique_ptr<RequestGuard> guard_;
  unsigned short port_ = 0;
  std::string url_;
  Clock::duration period_{};
  Clock::time_point next_frame_{};
};

Response json_response(const Request& req, http::status status, const nlohmann::json& body) {
  Response res{status, req.version()};
  res.set(http::field::content_type, "application/json");
  res.set(http::field::cache_control, "no-store");
  res.set("X-Content-Type-Options", "nosniff");
  res.keep_alive(req.keep_alive());
  res.body() = body.dump() + "\n";
  res.prepare_payload();
  return res;
}

Response error_response(const Request& req, int status, const std::string& message) {
  return json_response(req, static_cast<http::status>(status), {{"error", Error::one_line(message)}});
}

// Beast of this Boost version has its own string_view.
std::string_view view(beast::string_view s) { return {s.data(), s.size()}; }
beast::string_view beast_view(std::string_view s) { return {s.data(), s.size()}; }

std::string_view path_of(beast::string_view target) {
  const std::string_view t = view(target);
  return t.substr(0, t.find('?'));
}

class HttpSession : public std::enable_shared_from_this<HttpSession> {
 public:
  HttpSession(tcp::socket socket, Server& server) : stream_(std::move(socket)), server_(server) {}
  void start() { read(); }

 private:
  void read() {
    parser_.emplace();
    parser_->body_limit(kMaxRequestBody);
    parser_->header_limit(16 * 1024);
    stream_.expires_after(kIdleTimeout);
    http::async_read(stream_, buffer_, *parser_, [self = shared_from_this()](beast::error_code ec, std::size_t) {
      self->on_read(ec);
    });
  }

  void on_read(beast::error_code ec) {
    if (ec == http::error::body_limit) {
      Request req = parser_->release();
      req.keep_alive(false);
      draining_ = true;
      return reply(error_response(req, 413, "the request body is larger than " + std::to_string(kMaxRequestBody) + " bytes"));
    }
    if (ec) return close();
    Request req = parser_->release();
    const auto& guard = server_.guard();
    if (!guard.host_allowed(view(req[http::field::host])))
      return reply(error_response(req, 403, "unexpected Host '" + std::string(req[http::field::host]) + "'"));
    if (!guard.origin_allowed(view(req[http::field::origin])))
      return reply(error_response(req, 403, "requests from '" + std::string(req[http::field::origin]) + "' are refused"));
    if (websocket::is_upgrade(req)) {
      if (path_of(req.target()) != "/api/stream") return reply(error_response(req, 404, "no stream here"));
      stream_.expires_never();
      std::make_shared<StreamSession>(stream_.release_socket(), server_)->start(std::move(req));
      return;
    }
    reply(handle(req));
  }

  Response handle(const Request& req) {
    const std::string path(path_of(req.target()));
    Workbench& wb = server_.workbench();
    try {
      if (req.method() == http::verb::get) {
        if (path == "/api/state") return json_response(req, http::status::ok, wb.state());
        if (path == "/api/layout") return json_response(req, http::status::ok, wb.layout());
        if (path == "/api/scenarios") return json_response(req, http::status::ok, wb.scenarios());
        if (const std::string* png = wb.background_at(path)) {
          Response res{http::status::ok, req.version()};
          res.set(http::field::content_type, "image/png");
          res.keep_alive(req.keep_alive());
          res.body() = *png;
          res.prepare_payload();
          return res;
        }
        if (const WebAsset* asset = find_web_asset(path)) {
          Response res{http::status::ok, req.version()};
          res.set(http::field::content_type, beast_view(asset->content_type));
          res.set(http::field::cache_control, "no-cache");
          res.set("X-Content-Type-Options", "nosniff");
          res.set("Content-Security-Policy",
                  "default-src 'self'; img-src 'self' data: blob:; connect-src 'self'; frame-ancestors 'none'");
          res.keep_alive(req.keep_alive());
          res.body() = std::string(asset->body);
          res.prepare_payload();
          return res;
        }
        return error_response(req, 404, "no such page or resource: " + path);
      }
      if (req.method() != http::verb::post) return error_response(req, 405, "use GET or POST");
      if (!RequestGuard::is_json(view(req[http::field::content_type])))
        return error_response(req, 415, "changes are sent as application/json");
      const auto body = nlohmann::json::parse(req.body(), nullptr, false);
      if (body.is_discarded()) return error_response(req, 400, "the request body is not valid JSON");
      const auto now = Clock::now();
      if (path == "/api/set") return json_response(req, http::status::ok, wb.set(body));
      if (path == "/api/write") return json_response(req, http::status::ok, wb.write(body));
      if (path == "/api/click") return json_response(req, http::status::ok, wb.click(body));
      if (path == "/api/press") return json_response(req, http::status::ok, wb.press(body, now));
      if (path == "/api/release") return json_response(req, http::status::ok, wb.release(body));
      if (path == "/api/frames") return json_response(req, http::status::ok, wb.frames(body));
      if (path == "/api/control") return json_response(req, http::status::ok, wb.control(body));
      if (path == "/api/scenario") return json_response(req, http::status::ok, wb.play_scenario(body));
      if (path == "/api/scenario/stop") return json_response(req, http::status::ok, wb.stop_scenario());
      if (path == "/api/reset") return json_response(req, http::status::ok, wb.reset(body));
      if (path == "/api/layout") return json_response(req, http::status::ok, wb.edit_layout(body));
      if (path == "/api/save") return json_response(req, http::status::ok, wb.save_layout(body));
      if (path == "/api/recording") return json_response(req, http::status::ok, wb.recording(body));
      return error_response(req, 404, "no such API call: " + path);
    } catch (const RequestError& e) {
      return error_response(req, e.status, e.what());
    } catch (const nlohmann::json::exception& e) {
      return error_response(req, 400, e.what());
    } catch (const std::exception& e) {
      return error_response(req, 500, e.what());
    }
  }

  void reply(Response res) {
    auto owned = std::make_shared<Response>(std::move(res));
    http::async_write(stream_, *owned, [self = shared_from_this(), owned](beast::error_code ec, std::size_t) {
      if (!ec && self->draining_) return self->drain();
      if (ec || !owned->keep_alive()) return self->close();
      self->read();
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
  }

  beast::tcp_stream stream_;
  Server& server_;
  beast::flat_buffer buffer_;
  std::optional<http::request_parser<http::string_body>> parser_;
  bool draining_ = false;
  std::vector<char> discard_;
  std::size_t drained_ = 0;
};

void Server::accept() {
  acceptor_.async_accept([this](beast::error_code ec, tcp::socket socket) {
    if (!ec) std::make_shared<HttpSession>(std::move(socket), *this)->start();
    accept();
  });
}

StreamSession::~StreamSession() { server_.remove(this); }

void StreamSession::start(Request request) {
  ws_.set_option(websocket::stream_base::timeout::suggested(beast::role_type::server));
  ws_.read_message_max(64 * 1024);
  ws_.async_accept(request, [self = shared_from_this()](beast::error_code ec) {
    if (ec) return;
    self->open_ = true;
    self->server_.add(self.get());
    self->send(std::make_shared<const std::string>(self->server_.workbench().hello().dump()));
    self->read();
  });
}

void StreamSession::read() {
  // Clients say nothing on the stream; reading keeps pings and the close handshake going.
  ws_.async_read(buffer_, [self = shared_from_this()](beast::error_code ec, std::size_t) {
    if (ec) {
      self->server_.remove(self.get());
      return;
    }
    self->buffer_.consume(self->buffer_.size());
    self->read();
  });
}

void StreamSession::send(std::shared_ptr<const std::string> message) {
  if (!open_ || closing_) return;
  if (queue_.size() >= kMaxQueuedMessages) {
    // Too far behind to catch up; it reconnects and starts from a fresh hello.
    closing_ = true;
    server_.remove(this);
    ws_.async_close(websocket::close_code::try_again_later, [self = shared_from_this()](beast::error_code) {});
    return;
  }
  queue_.push_back(std::move(message));
  if (queue_.size() == 1) write_next();
}

void StreamSession::write_next() {
  ws_.text(true);
  ws_.async_write(asio::buffer(*queue_.front()), [self = shared_from_this()](beast::error_code ec, std::size_t) {
    if (ec) {
      self->server_.remove(self.get());
      self->queue_.clear();
      return;
    }
    self->queue_.pop_front();
    if (!self->queue_.empty() && !self->closing_) self->write_next();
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
