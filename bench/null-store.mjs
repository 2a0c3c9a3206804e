// A store that takes every batch at once and keeps nothing: the Learning
// Record Store benchmark's measure of the sender's own cost
// (bench/LrsBench.py). Prints its URL; ends when its standard input closes.
import http from 'node:http';

let statements = 0;
const server = http.createServer((request, response) => {
  let body = '';
  request.on('data', (chunk) => {
    body += chunk;
  });
  request.on('end', () => {
    if (request.method === 'POST') statements += JSON.parse(body).length;
    response.writeHead(200, {'content-type': 'application/json'});
    response.end(request.method === 'POST' ? '[]' : '{"statements":[],"more":""}');
  });
});
server.listen(0, '127.0.0.1', () => {
  process.stdout.write(`http://127.0.0.1:${server.address().port}/xAPI/\n`);
});
process.stdin.resume();
process.stdin.on('end', () => {
  process.stderr.write(`${statements}\n`);
  process.exit(0);
});
