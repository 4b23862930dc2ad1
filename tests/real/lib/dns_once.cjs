// Loaded into the yarn checks' Node.js processes (NODE_OPTIONS=--require):
// each host name is looked up once per process.
//
// yarn looks the registry up again for each connection it opens, up to 50 at
// once per install; this machine's resolver refuses a burst of about 50
// lookups, and the connections whose lookup it refused close before they
// connect (ERR_SOCKET_CLOSED_BEFORE_CONNECTION), which fails the install.
// npm, pnpm and bun keep their answers; yarn is proven with the same few
// lookups they make.
"use strict";
const dns = require("node:dns");

const lookup = dns.lookup;
const answers = new Map(); // key -> [address, family]
const waiting = new Map(); // key -> callbacks of the lookups asked before the answer came

dns.lookup = function lookupOnce(hostname, options, callback) {
  if (typeof options === "function") {
    callback = options;
    options = {};
  } else if (typeof options === "number") {
    options = { family: options };
  } else {
    options = options || {};
  }
  const key = JSON.stringify([hostname, options.family || 0, Boolean(options.all), options.hints || 0]);
  const known = answers.get(key);
  if (known) {
    process.nextTick(callback, null, ...known);
    return {};
  }
  if (waiting.has(key)) {
    waiting.get(key).push(callback);
    return {};
  }
  waiting.set(key, [callback]);
  return lookup.call(dns, hostname, options, (error, address, family) => {
    if (!error) answers.set(key, [address, family]);
    const callbacks = waiting.get(key);
    waiting.delete(key);
    for (const each of callbacks) each(error, address, family);
  });
};
