import { afterEach, beforeEach, expect, it } from "vitest";
import { installFakeShell, type FakeShell } from "../shell/fakeShell";
import { writeLocalBytes } from "./toolDispatch";

let shell: FakeShell;
beforeEach(() => {
  shell = installFakeShell();
});
afterEach(() => shell.uninstall());

it("sends the bytes as standard Base64 under both argument names, across slice boundaries", async () => {
  // Every byte value, and a length that ends inside the third 32,768-byte slice.
  const bytes = new Uint8Array(70_001).map((_, i) => (i * 7) % 256);
  shell.commands.set("write_bytes", (args) => ({ path: args.path, bytes_written: bytes.length }));
  await expect(writeLocalBytes("/tmp/out.png", bytes)).resolves.toEqual({ path: "/tmp/out.png", bytes_written: 70_001 });
  const call = shell.calls.find((c) => c.cmd === "write_bytes")!;
  const sent = String(call.args.contentsBase64);
  expect(call.args).toEqual({ path: "/tmp/out.png", contentsBase64: sent, contents_base64: sent });
  expect(sent).toMatch(/^[A-Za-z0-9+/]*={0,2}$/);
  expect(Uint8Array.from(atob(sent), (c) => c.charCodeAt(0))).toEqual(bytes);
});

it("sends empty bytes as an empty text and rejects with the command's error", async () => {
  shell.commands.set("write_bytes", () => {
    throw new Error("Parent directory does not exist: /nope");
  });
  await expect(writeLocalBytes("/nope/x", new Uint8Array())).rejects.toThrow("Parent directory does not exist: /nope");
  expect(shell.calls.find((c) => c.cmd === "write_bytes")!.args.contentsBase64).toBe("");
});
