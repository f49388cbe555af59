// nvhost's web terminal: xterm.js on the host's WebSocket endpoint.
//
// Binary frames carry the terminal's bytes both ways (UTF-8); a text frame
// {"cols": N, "rows": M} tells the host the terminal's size, on connect and
// after every resize, and the host's text frame {"goodbye": true} comes
// before it hangs up on the caller.
//
// The colours are those of a PC's text screen, with colour 0 the page's own
// black. A window too narrow for 80 columns at the usual font (a phone)
// gets a smaller font, so that 80 columns fit its width. When the
// connection drops (the host went away, the network failed), the page
// connects again by itself, after 1, 2, 4 ... at most 16 seconds, and
// offers a button to do it at once; after the host's goodbye (logging off)
// it only offers the button.
(function () {
  'use strict';
  var kFontSize = 15;
  var kMinFontSize = 5;
  var kColumns = 80;
  var kRetryFirstMs = 1000;
  var kRetryMaxMs = 16000;

  var theme = {
    background: '#000000', foreground: '#aaaaaa', cursor: '#aaaaaa', cursorAccent: '#000000',
    selection: 'rgba(170, 170, 170, 0.4)',
    black: '#000000', red: '#aa0000', green: '#00aa00', yellow: '#aa5500',
    blue: '#0000aa', magenta: '#aa00aa', cyan: '#00aaaa', white: '#aaaaaa',
    brightBlack: '#555555', brightRed: '#ff5555', brightGreen: '#55ff55', brightYellow: '#ffff55',
    brightBlue: '#5555ff', brightMagenta: '#ff55ff', brightCyan: '#55ffff', brightWhite: '#ffffff'
  };
  var term = new Terminal({
    cursorBlink: true, scrollback: 1000, fontSize: kFontSize, theme: theme,
    macOptionIsMeta: true, drawBoldTextInBrightColors: true
  });
  var status = document.getElementById('status');
  var box = document.getElementById('terminal');
  term.open(box);

  // The largest font, up to the usual size and in quarter points, that
  // fits 80 columns into the window; then 80 columns exactly.
  function fitWidth() {
    var size = kFontSize;
    var apply = function (s) {
      size = s;
      term.setOption('fontSize', s);
      term.fit();
    };
    apply(kFontSize);
    if (term.cols >= kColumns) return;
    apply(Math.max(kMinFontSize, Math.floor(size * term.cols / kColumns * 4) / 4));
    while (term.cols < kColumns && size > kMinFontSize) apply(size - 0.25);
    while (size + 0.25 < kFontSize) {
      apply(size + 0.25);
      if (term.cols < kColumns) {
        apply(size - 0.25);
        break;
      }
    }
    // Cells are whole pixels wide: a few columns may be left over.
    if (term.cols > kColumns) term.resize(kColumns, term.rows);
  }
  fitWidth();
  term.focus();

  var scheme = location.protocol === 'https:' ? 'wss://' : 'ws://';
  var path = location.pathname.replace(/[^/]*$/, '') + 'term';
  var decoder = new TextDecoder('utf-8');
  var encoder = new TextEncoder();
  var socket = null;
  var retryMs = kRetryFirstMs;
  var retryTimer = null;

  function sendSize() {
    if (socket && socket.readyState === WebSocket.OPEN) {
      socket.send(JSON.stringify({ cols: term.cols, rows: term.rows }));
    }
  }

  function showStatus(text, button) {
    status.textContent = text;
    if (button) {
      var b = document.createElement('button');
      b.id = 'reconnect';
      b.textContent = button;
      b.addEventListener('click', function () { connect(); term.focus(); });
      status.appendChild(b);
    }
  }

  function connect() {
    if (retryTimer !== null) clearTimeout(retryTimer);
    retryTimer = null;
    if (socket && socket.readyState <= WebSocket.OPEN) return;
    showStatus('connecting...');
    socket = new WebSocket(scheme + location.host + path, 'nvterm');
    socket.binaryType = 'arraybuffer';
    var opened = false, goodbye = false;
    socket.onopen = function () {
      opened = true;
      retryMs = kRetryFirstMs;
      showStatus('');
      sendSize();
    };
    socket.onmessage = function (ev) {
      if (typeof ev.data === 'string') {
        try {
          goodbye = goodbye || JSON.parse(ev.data).goodbye === true;
        } catch (e) { /* not ours */ }
        return;
      }
      term.write(decoder.decode(new Uint8Array(ev.data), { stream: true }));
    };
    socket.onclose = function () {
      if (opened) term.write('\r\n\x1b[0m[disconnected]\r\n');
      if (goodbye) {
        showStatus('disconnected', 'Connect again');
        return;
      }
      showStatus('disconnected; trying again in ' + Math.round(retryMs / 1000) + ' s', 'Reconnect now');
      retryTimer = setTimeout(connect, retryMs);
      retryMs = Math.min(retryMs * 2, kRetryMaxMs);
    };
  }

  term.on('data', function (data) {
    if (socket && socket.readyState === WebSocket.OPEN) socket.send(encoder.encode(data));
  });
  term.on('resize', sendSize);
  window.addEventListener('resize', fitWidth);
  connect();

  // For tools that read the screen (the end-to-end test): the rows as text.
  window.nvtermRows = function () {
    var buffer = term._core.buffer;
    var rows = [];
    for (var y = 0; y < term.rows; y++) {
      rows.push(buffer.translateBufferLineToString(buffer.ydisp + y, true));
    }
    return rows;
  };
  window.nvterm = term;
})();
