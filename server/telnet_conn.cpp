// One telnet connection's protocol, over libtelnet.
#include "server/telnet_conn.h"

#include "server/terminal_size.h"

namespace nvhost {

namespace {

const telnet_telopt_t kOptions[] = {
    {TELNET_TELOPT_ECHO, TELNET_WILL, TELNET_DONT}, {TELNET_TELOPT_SGA, TELNET_WILL, TELNET_DO},
    {TELNET_TELOPT_BINARY, TELNET_WILL, TELNET_DO}, {TELNET_TELOPT_NAWS, TELNET_WONT, TELNET_DO},
    {TELNET_TELOPT_TTYPE, TELNET_WONT, TELNET_DO},  {-1, 0, 0},
};

}  // namespace

TelnetConn::TelnetConn(Owner* owner)
    : owner_(owner),
      stream_(TerminalStream::Sink{
                  // telnet_send doubles every byte 255.
                  [this](std::string_view text) { telnet_send(telnet_, text.data(), text.size()); },
                  [this](std::string_view line) { owner_->typed_line(line); },
                  [this](unsigned char key) { owner_->typed_key(key); },
              },
              false) {
  telnet_ = telnet_init(kOptions, &TelnetConn::on_event, 0, this);
}

TelnetConn::~TelnetConn() {
  if (telnet_ != nullptr) telnet_free(telnet_);
}

void TelnetConn::start() {
  if (telnet_ == nullptr) return;
  telnet_negotiate(telnet_, TELNET_WILL, TELNET_TELOPT_ECHO);
  telnet_negotiate(telnet_, TELNET_WILL, TELNET_TELOPT_SGA);
  telnet_negotiate(telnet_, TELNET_DO, TELNET_TELOPT_SGA);
  telnet_negotiate(telnet_, TELNET_WILL, TELNET_TELOPT_BINARY);
  telnet_negotiate(telnet_, TELNET_DO, TELNET_TELOPT_BINARY);
  telnet_negotiate(telnet_, TELNET_DO, TELNET_TELOPT_NAWS);
  telnet_negotiate(telnet_, TELNET_DO, TELNET_TELOPT_TTYPE);
}

void TelnetConn::receive(std::string_view raw) {
  if (telnet_ == nullptr || raw.empty() || broken_) return;
  if (!watch_subnegotiations(raw)) {
    broken_ = true;
    owner_->telnet_error("subnegotiation longer than " + std::to_string(kMaxSubnegotiation) + " bytes", true);
    return;
  }
  telnet_recv(telnet_, raw.data(), raw.size());
}

// libtelnet hands the rest of an overlong subnegotiation on as typed data
// once its buffer is full; no client sends one, so such a stream is
// refused before libtelnet sees it.
bool TelnetConn::watch_subnegotiations(std::string_view raw) {
  constexpr unsigned char kIac = 255, kSb = 250;
  for (unsigned char b : raw) {
    switch (sb_state_) {
      case SbState::kData:
        if (b == kIac) sb_state_ = SbState::kIac;
        break;
      case SbState::kIac:
        sb_state_ = b == kSb ? SbState::kSub : SbState::kData;
        sb_length_ = 0;
        break;
      case SbState::kSub:
        if (b == kIac) sb_state_ = SbState::kSubIac;
        else if (++sb_length_ > kMaxSubnegotiation) return false;
        break;
      case SbState::kSubIac:
        if (b == kIac) {  // a doubled 255 is one byte of the subnegotiation
          sb_state_ = SbState::kSub;
          if (++sb_length_ > kMaxSubnegotiation) return false;
        } else if (b == kSb) {
          sb_state_ = SbState::kSub;
          sb_length_ = 0;
        } else {
          // IAC SE ends it; any other command after IAC ends it as well.
          sb_state_ = SbState::kData;
        }
        break;
    }
  }
  return true;
}

void TelnetConn::send(std::string_view bytes) {
  if (telnet_ == nullptr) return;
  stream_.send(bytes);
}

void TelnetConn::on_event(telnet_t*, telnet_event_t* ev, void* self) {
  static_cast<TelnetConn*>(self)->handle(ev);
}

void TelnetConn::handle(telnet_event_t* ev) {
  switch (ev->type) {
    case TELNET_EV_DATA:
      // A line may start the pause (a failed login); what follows it in the
      // same read is then dropped as well.
      if (!broken_) stream_.receive(std::string_view(ev->data.buffer, ev->data.size));
      break;
    case TELNET_EV_SEND: owner_->write_raw(std::string_view(ev->data.buffer, ev->data.size)); break;
    case TELNET_EV_WILL:
      if (ev->neg.telopt == TELNET_TELOPT_TTYPE) telnet_ttype_send(telnet_);
      break;
    case TELNET_EV_TTYPE:
      if (ev->ttype.cmd == TELNET_TTYPE_IS && ev->ttype.name != nullptr) {
        stream_.set_terminal_type(ev->ttype.name);
      }
      break;
    case TELNET_EV_SUBNEGOTIATION:
      if (ev->sub.telopt == TELNET_TELOPT_NAWS && ev->sub.size == 4) {
        const unsigned char* b = reinterpret_cast<const unsigned char*>(ev->sub.buffer);
        int w = b[0] << 8 | b[1];
        int h = b[2] << 8 | b[3];
        // A client that does not know its size sends 0; keep the default.
        TerminalSize size = clamp_terminal_size(w > 0 ? w : width_, h > 0 ? h : height_);
        width_ = size.width;
        height_ = size.height;
        owner_->resized(width_, height_);
      }
      break;
    case TELNET_EV_WARNING:
      owner_->telnet_error(ev->error.msg != nullptr ? ev->error.msg : "telnet warning", false);
      break;
    case TELNET_EV_ERROR:
      // libtelnet cannot go on after an error: nothing more is taken in.
      broken_ = true;
      owner_->telnet_error(ev->error.msg != nullptr ? ev->error.msg : "telnet error", true);
      break;
    default: break;
  }
}

}  // namespace nvhost
