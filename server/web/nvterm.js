// nvhost's web terminal: xterm.js on the host's WebSocket endpoint.
//
// Binary frames carry the terminal's bytes both ways (UTF-8); a text frame
// {"cols": N, "rows": M} tells the host the terminal's size, on connect and
// after every resize.
(function () {
  'use strict';
  var term = new Terminal({ cursorBlink: true, scrollback: 1000, fontSize: 15 });
  var status = document.getElementById('status');
  term.open(document.getElementById('terminal'));
  term.fit();
  term.focus();

  var scheme = location.protocol === 'https:' ? 'wss://' : 'ws://';
  var path = location.pathname.replace(/[^/]*$/, '') + 'term';
  var socket = new WebSocket(scheme + location.host + path, 'nvterm');
  socket.binaryType = 'arraybuffer';
  var decoder = new TextDecoder('utf-8');
  var encoder = new TextEncoder();

  function sendSize() {
    if (socket.readyState === WebSocket.OPEN) {
      socket.send(JSON.stringify({ cols: term.cols, rows: term.rows }));
    }
  }

  socket.onopen = function () {
    status.textContent = '';
    sendSize();
  };
  socket.onmessage = function (ev) {
    term.write(decoder.decode(new Uint8Array(ev.data), { stream: true }));
  };
  socket.onclose = function () {
    status.textContent = 'disconnected';
    term.write('\r\n\x1b[0m[disconnected]\r\n');
  };
  term.on('data', function (data) {
    if (socket.readyState === WebSocket.OPEN) socket.send(encoder.encode(data));
  });
  term.on('resize', sendSize);
  window.addEventListener('resize', function () { term.fit(); });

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
