// Preloaded into the Learning Record Store of the tests (node -r): the
// service listens on every interface and has no setting for it, so every
// listen() that names only a port binds 127.0.0.1 instead.
'use strict';
const net = require('node:net');
const listen = net.Server.prototype.listen;
net.Server.prototype.listen = function (...args) {
  if (typeof args[0] === 'number' || (typeof args[0] === 'string' && /^\d+$/.test(args[0]))) {
    const callback = args.find((a) => typeof a === 'function');
    return listen.call(this, {port: Number(args[0]), host: '127.0.0.1'}, callback);
  }
  return listen.apply(this, args);
};
