import { afterEach, describe, expect, it, vi } from "vitest";
import { getImage, imageFileName, saveImageAs } from "../images/imageClients";
import { joinDownloadPath, safeFileName, saveBytesAs, saveUrlAs, type SaveDeps } from "./saveBytes";

function fakeDeps(folder: string | null, chosen: string | null) {
  const writes: { path: string; bytes: number[] }[] = [];
  const dialogs: unknown[] = [];
  const deps: SaveDeps = {
    downloadsFolder: async () => folder,
    chooseSavePath: async (options) => {
      dialogs.push(options);
      return chosen;
    },
    writeBytes: async (path, bytes) => void writes.push({ path, bytes: Array.from(bytes) }),
  };
  return { deps, writes, dialogs };
}

const answer = (status: number, body: BodyInit | null, type = "application/octet-stream") => new Response(body, { status, headers: { "content-type": type } });

afterEach(() => {
  vi.unstubAllGlobals();
  vi.unstubAllEnvs();
});

describe("file names and the suggested path", () => {
  it.each([
    ['a<b>c:d"e/f\\g|h?i*j\u0001k.png', "a_b_c_d_e_f_g_h_i_j_k.png"],
    ["plain name.png", "plain name.png"],
  ])("%j is saved as %j", (name, clean) => expect(safeFileName(name)).toBe(clean));

  it.each([
    ["C:\\Users\\ana\\Downloads\\", "C:\\Users\\ana\\Downloads\\x.png"],
    ["/home/ana/Downloads/", "/home/ana/Downloads/x.png"],
    ["/home/ana/Downloads", "/home/ana/Downloads/x.png"],
    ["", "x.png"],
    [null, "x.png"],
  ])("the folder %j suggests %j", (folder, path) => expect(joinDownloadPath(folder, "x.png")).toBe(path));
});

describe("saveImageAs", () => {
  it("asks with the image title and the PNG filter, then writes the fetched bytes to the chosen path", async () => {
    vi.stubEnv("VITE_CORVANTIS_SERVICE_URL", "https://svc.test");
    const fetchMock = vi.fn(async () => answer(200, new Uint8Array([137, 80, 78, 71]), "image/png"));
    vi.stubGlobal("fetch", fetchMock);
    const { deps, writes, dialogs } = fakeDeps("/home/ana/Downloads", "/tmp/out.png");
    await expect(saveImageAs({ accessToken: "tok", imageId: "a/b", filename: "norwenthal-a/b.png" }, deps)).resolves.toBe(true);
    expect(dialogs).toEqual([{ defaultPath: "/home/ana/Downloads/norwenthal-a_b.png", title: "Save image", filters: [{ name: "PNG", extensions: ["png"] }] }]);
    expect(fetchMock).toHaveBeenCalledWith("https://svc.test/api/norwenthal/images/a%2Fb/file", expect.anything());
    expect(writes).toEqual([{ path: "/tmp/out.png", bytes: [137, 80, 78, 71] }]);
    expect(imageFileName("7")).toBe("norwenthal-7.png");
  });

  it("fetches nothing and writes nothing when the dialog is cancelled", async () => {
    const fetchMock = vi.fn();
    vi.stubGlobal("fetch", fetchMock);
    const { deps, writes } = fakeDeps(null, null);
    await expect(saveImageAs({ accessToken: "tok", imageId: "1" }, deps)).resolves.toBe(false);
    expect(fetchMock).not.toHaveBeenCalled();
    expect(writes).toEqual([]);
  });

  it("getImage needs a download address", async () => {
    vi.stubEnv("VITE_CORVANTIS_SERVICE_URL", "https://svc.test");
    vi.stubGlobal(
      "fetch",
      vi.fn(async () => answer(200, JSON.stringify({ image_id: "1" }), "application/json")),
    );
    await expect(getImage({ accessToken: "tok", imageId: "1" })).rejects.toThrow("image gen: missing download_url");
  });
});

describe("saveUrlAs and saveBytesAs", () => {
  it("saves an export under its own name as the title, fetched without credentials; a failed answer writes nothing", async () => {
    const fetchMock = vi.fn(async (url: string) => (url.endsWith("gone.md") ? answer(404, null) : answer(200, "# Hi")));
    vi.stubGlobal("fetch", fetchMock);
    const { deps, writes, dialogs } = fakeDeps("C:\\Users\\ana\\Downloads", "C:\\out.md");
    await saveUrlAs("https://files.test/doc.md", "Plan.md", deps);
    expect(dialogs).toEqual([{ defaultPath: "C:\\Users\\ana\\Downloads\\Plan.md", title: "Plan.md" }]);
    expect(fetchMock).toHaveBeenCalledWith("https://files.test/doc.md", { credentials: "omit" });
    expect(writes).toEqual([{ path: "C:\\out.md", bytes: Array.from(new TextEncoder().encode("# Hi")) }]);
    await expect(saveUrlAs("https://files.test/gone.md", "Plan.md", deps)).rejects.toThrow("download");
    expect(writes).toHaveLength(1);
    await saveBytesAs("Plan.xlsx", new Uint8Array([1, 2]), deps);
    expect(writes.at(-1)).toEqual({ path: "C:\\out.md", bytes: [1, 2] });
  });
});
