# Bundles xterm.js for the browser: Debian's node-xterm ships it as
# CommonJS modules, which the page cannot load as they are. Every module of
# its lib folder (tests left out) goes into one script with a small module
# loader; the script sets window.Terminal, with the fit addon applied.
#
#   cmake -DXTERM_LIB=/usr/share/nodejs/xterm/lib -DOUT=xterm.js -P bundle_xterm.cmake
if(NOT EXISTS "${XTERM_LIB}/public/Terminal.js")
  message(FATAL_ERROR "xterm.js is not in ${XTERM_LIB} (install node-xterm)")
endif()
file(GLOB_RECURSE modules RELATIVE "${XTERM_LIB}" "${XTERM_LIB}/*.js")
list(FILTER modules EXCLUDE REGEX "\\.test\\.js$")
list(SORT modules)
set(body "// xterm.js from Debian's node-xterm, bundled for the browser by nvhost's build.\n")
string(APPEND body "(function () {\n'use strict';\nvar defs = {};\n")
foreach(m IN LISTS modules)
  string(REGEX REPLACE "\\.js$" "" id "${m}")
  file(READ "${XTERM_LIB}/${m}" text)
  string(REGEX REPLACE "//# sourceMappingURL=[^\n]*" "" text "${text}")
  string(APPEND body "defs['${id}'] = function (require, module, exports) {\n${text}\n};\n")
endforeach()
string(APPEND body [=[
var cache = {};
function resolve(from, name) {
  if (name.charAt(0) !== '.') return name;
  var parts = from.split('/');
  parts.pop();
  name.split('/').forEach(function (p) {
    if (p === '..') parts.pop();
    else if (p !== '.') parts.push(p);
  });
  return parts.join('/');
}
function load(id) {
  if (cache[id]) return cache[id].exports;
  if (!defs[id]) throw new Error('xterm bundle: no module ' + id);
  var module = { exports: {} };
  cache[id] = module;
  defs[id].call(module.exports, function (name) { return load(resolve(id, name)); }, module, module.exports);
  return module.exports;
}
var Terminal = load('public/Terminal').Terminal;
Terminal.applyAddon(load('addons/fit/fit'));
window.Terminal = Terminal;
})();
]=])
file(WRITE "${OUT}" "${body}")
