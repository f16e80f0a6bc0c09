// A local HTTP server for tests that talk to a web API through its client library: every request is
// recorded ({path, headers, body}) and answered by the test's current `reply(res, seen)`.
import { createServer } from "node:http";

export async function startHttpStub(reply) {
  const seen = [];
  const stub = { seen, reply, url: "" };
  const server = createServer((req, res) => {
    let raw = "";
    req.on("data", (c) => (raw += c));
    req.on("end", () => {
      const s = { path: req.url ?? "", headers: req.headers, body: raw ? JSON.parse(raw) : null };
      seen.push(s);
      stub.reply(res, s);
    });
  });
  await new Promise((r) => server.listen(0, "127.0.0.1", r));
  stub.url = `http://127.0.0.1:${server.address().port}`;
  stub.close = () =>
    new Promise((r) => {
      server.closeAllConnections?.();
      server.close(r);
    });
  return stub;
}
