// Preloaded into the Learning Record Store of the tests (node -r), against
// two faults of the service:
// - it listens on every interface and has no setting for it: every listen()
//   that names only a port binds 127.0.0.1 instead;
// - its pages follow one another by a cursor, the last statement's internal
//   id, and ask for the ids above it, but those are time-based UUIDs whose
//   text starts with the clock's low 32 bits, which wrap every 7 minutes: a
//   store that has taken statements across a wrap gives no more pages after
//   it. Its ids are made here to start with a count instead, in the order
//   they are made, the rest of each as the service makes it.
'use strict';
const net = require('node:net');
const Module = require('node:module');

const listen = net.Server.prototype.listen;
net.Server.prototype.listen = function (...args) {
  if (typeof args[0] === 'number' || (typeof args[0] === 'string' && /^\d+$/.test(args[0]))) {
    const callback = args.find((a) => typeof a === 'function');
    return listen.call(this, {port: Number(args[0]), host: '127.0.0.1'}, callback);
  }
  return listen.apply(this, args);
};

const load = Module._load;
let made = 0;
Module._load = function (request, ...rest) {
  const loaded = load.call(this, request, ...rest);
  if (request === 'uuid' && typeof loaded.v1 === 'function' && !loaded.v1.ordered) {
    const v1 = loaded.v1;
    loaded.v1 = function (...args) {
      const id = v1.apply(this, args);
      return typeof id === 'string' ? (++made).toString(16).padStart(8, '0') + id.slice(8) : id;
    };
    loaded.v1.ordered = true;
  }
  return loaded;
};
