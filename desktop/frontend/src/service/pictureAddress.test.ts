import { describe, expect, it } from "vitest";
import { pictureAddress } from "./pictureAddress";

describe("the address of a picture named by an answer", () => {
  it.each([
    ["https://cdn.test/logo.svg", "https://cdn.test/logo.svg"],
    ["  HTTPS://cdn.test/a.png ", "HTTPS://cdn.test/a.png"],
    ["/media/design.svg", "http://127.0.0.1:8787/media/design.svg"],
    ["media/design.svg", "http://127.0.0.1:8787/media/design.svg"],
    ["http://127.0.0.1:8787/media/x.svg", "http://127.0.0.1:8787/media/x.svg"],
    ["file:///etc/passwd", ""],
    ["http://127.0.0.1:9000/admin.png", ""],
    ["http://cdn.test/logo.svg", ""],
    ["data:image/svg+xml,<svg/>", ""],
    ["javascript:alert(1)", ""],
    ["blob:http://x/1", ""],
    ["//evil.test/x.png", ""],
    ["http://127.0.0.1:8787.evil.test/x.svg", ""],
    ["", ""],
  ])("%s gives %s", (raw, expected) => {
    expect(pictureAddress(raw, "http://127.0.0.1:8787/")).toBe(expected);
  });

  it("keeps no path when the service has no address", () => {
    expect(pictureAddress("/media/x.svg", "")).toBe("");
    expect(pictureAddress("https://cdn.test/x.svg", "")).toBe("https://cdn.test/x.svg");
  });
});
