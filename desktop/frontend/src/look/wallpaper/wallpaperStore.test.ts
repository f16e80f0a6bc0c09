import { IDBDatabase, IDBFactory, IDBObjectStore } from "fake-indexeddb";
import { NodeBlob } from "../../test/nodeBlob.mjs";
import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";

type Store = typeof import("./wallpaperStore");

const RECORD = "corvantis.wallpaper.v1";
const VERSION = "corvantis.wallpaper.appVersion";

let urls: { made: string[]; revoked: string[] };

// A page load: the module computes its initial state from whatever storage holds now.
async function loadStore(): Promise<Store> {
  vi.resetModules();
  return import("./wallpaperStore");
}

function storeRecord(record: unknown, version: string | null = "0.1.49") {
  localStorage.setItem(RECORD, typeof record === "string" ? record : JSON.stringify(record));
  if (version === null) localStorage.removeItem(VERSION);
  else localStorage.setItem(VERSION, version);
}

function storedRecord(): unknown {
  const text = localStorage.getItem(RECORD);
  return text === null ? null : JSON.parse(text);
}

async function putImage(value: unknown): Promise<void> {
  const db: IDBDatabase = await new Promise((resolve, reject) => {
    const open = indexedDB.open("corvantis-wallpaper", 1);
    open.onupgradeneeded = () => open.result.createObjectStore("blobs");
    open.onsuccess = () => resolve(open.result);
    open.onerror = () => reject(open.error);
  });
  const tx = db.transaction("blobs", "readwrite");
  tx.objectStore("blobs").put(value, "custom");
  await new Promise((resolve) => (tx.oncomplete = resolve));
  db.close();
}

function jpeg(text = "jpeg"): Blob {
  return new Blob([text], { type: "image/jpeg" });
}

beforeEach(() => {
  localStorage.clear();
  // A fresh database per test, and Node's Blob so that IndexedDB's structured clone keeps it a Blob.
  vi.stubGlobal("indexedDB", new IDBFactory());
  vi.stubGlobal("Blob", NodeBlob);
  urls = { made: [], revoked: [] };
  vi.spyOn(URL, "createObjectURL").mockImplementation(() => {
    const url = `blob:test/${urls.made.length + 1}`;
    urls.made.push(url);
    return url;
  });
  vi.spyOn(URL, "revokeObjectURL").mockImplementation((url: string) => void urls.revoked.push(url));
});

afterEach(() => {
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

describe("stored record", () => {
  const current = "0.1.49";
  // [name, record, version, image stored, initial kind, hydrated kind, hydrated preset]
  const cases: [string, unknown, string | null, boolean, string, string, string][] = [
    ["no record", null, null, false, "v02", "v02", "v02"],
    ["unreadable JSON", "{nope", current, false, "v02", "v02", "v02"],
    ["JSON null", "null", current, false, "v02", "v02", "v02"],
    ["a preset of this version", { v: 1, kind: "fluted-7", preset: "fluted-7", customUri: null }, current, false, "fluted-7", "fluted-7", "fluted-7"],
    ["prism without a version key", { v: 1, kind: "prism", preset: "prism", customUri: null }, null, false, "v02", "v02", "v02"],
    ["prism of an older version", { v: 1, kind: "prism", preset: "prism", customUri: null }, "0.1.40", false, "v02", "v02", "v02"],
    ["custom with an image, older version", { v: 1, kind: "custom", preset: "auth", customUri: "idb:custom" }, "0.1.40", true, "auth", "custom", "auth"],
    ["custom without an image, older version", { v: 1, kind: "custom", preset: "auth", customUri: "idb:custom" }, "0.1.40", false, "auth", "v02", "v02"],
    ["custom without an image, this version", { v: 1, kind: "custom", preset: "auth", customUri: "idb:custom" }, current, false, "auth", "auth", "auth"],
    ["custom whose customUri is null", { v: 1, kind: "custom", preset: "prism", customUri: null }, current, true, "prism", "prism", "prism"],
    ["a fluted number above 12", { v: 1, kind: "fluted-13", preset: "prism", customUri: null }, current, false, "v02", "v02", "v02"],
    ["custom with an image and an unknown preset", { v: 1, kind: "custom", preset: "sunset", customUri: "idb:custom" }, current, true, "v02", "custom", "v02"],
    ["v 2", { v: 2, kind: "auth", preset: "auth", customUri: null }, current, false, "auth", "auth", "auth"],
    ["no v", { kind: "default", preset: "default" }, current, false, "default", "default", "default"],
  ];

  test.each(cases)("%s", async (_name, record, version, image, initialKind, kind, preset) => {
    if (record !== null) storeRecord(record, version);
    if (image) await putImage(jpeg());
    const store = await loadStore();
    expect(store.getWallpaperState()).toMatchObject({ hydrated: false, kind: initialKind, customUri: null });
    await store.hydrateWallpaper();
    const state = store.getWallpaperState();
    expect(state).toMatchObject({ hydrated: true, kind, preset });
    expect(state.customUri !== null).toBe(kind === "custom");
    expect(storedRecord()).toEqual({ v: 1, kind, preset, customUri: kind === "custom" ? "idb:custom" : null });
    expect(localStorage.getItem(VERSION)).toBe(current);
  });
});

test("two hydrations before the first ends read storage once", async () => {
  storeRecord({ v: 1, kind: "custom", preset: "prism", customUri: "idb:custom" });
  await putImage(jpeg());
  const store = await loadStore();
  const reads = vi.spyOn(Storage.prototype, "getItem");
  const open = vi.spyOn(indexedDB, "open");
  await Promise.all([store.hydrateWallpaper(), store.hydrateWallpaper()]);
  await store.hydrateWallpaper();
  expect(reads.mock.calls.map((c) => c[0]).sort()).toEqual([RECORD, VERSION].sort());
  expect(open).toHaveBeenCalledTimes(1);
});

test("this run's image is chosen again without the database, but not after a restart", async () => {
  let store = await loadStore();
  await store.setCustomWallpaper(jpeg());
  expect(store.getWallpaperState()).toMatchObject({ kind: "custom", preset: "v02", customUri: "blob:test/1" });
  await store.setWallpaperPreset("prism");
  expect(storedRecord()).toEqual({ v: 1, kind: "prism", preset: "prism", customUri: null });
  const open = vi.spyOn(indexedDB, "open");
  expect(await store.selectCustomWallpaper()).toBe(true);
  expect(open).not.toHaveBeenCalled();
  expect(store.getWallpaperState()).toMatchObject({ kind: "custom", preset: "prism", customUri: "blob:test/1" });
  await store.setWallpaperPreset("prism");

  store = await loadStore();
  expect(await store.selectCustomWallpaper()).toBe(false);
  expect(store.getWallpaperState()).toMatchObject({ kind: "prism", customUri: null });
});

test("a stored image survives a restart as an object URL", async () => {
  let store = await loadStore();
  await store.setWallpaperPreset("auth");
  await store.setCustomWallpaper(jpeg("mine"));
  store = await loadStore();
  expect(store.getWallpaperState()).toMatchObject({ kind: "auth", hydrated: false });
  await store.hydrateWallpaper();
  expect(store.getWallpaperState()).toMatchObject({ kind: "custom", preset: "auth", customUri: urls.made.at(-1) });
});

test("object URLs are revoked when replaced and on reset", async () => {
  const store = await loadStore();
  await store.setCustomWallpaper(jpeg("one"));
  await store.setCustomWallpaper(jpeg("two"));
  expect(urls.revoked).toEqual(["blob:test/1"]);
  await store.resetWallpaper();
  expect(urls.revoked).toEqual(["blob:test/1", "blob:test/2"]);
  expect(store.getWallpaperState()).toEqual({ hydrated: true, kind: "v02", preset: "v02", customUri: null });
  // The image is gone from the database too.
  const restarted = await loadStore();
  storeRecord({ v: 1, kind: "custom", preset: "auth", customUri: "idb:custom" });
  await restarted.hydrateWallpaper();
  expect(restarted.getWallpaperState().kind).toBe("auth");
});

test("a failed image write rejects and leaves the state", async () => {
  const store = await loadStore();
  await store.setWallpaperPreset("fluted-3");
  const before = store.getWallpaperState();
  vi.spyOn(IDBObjectStore.prototype, "put").mockImplementation(() => {
    throw new DOMException("quota", "QuotaExceededError");
  });
  await expect(store.setCustomWallpaper(jpeg())).rejects.toThrow("quota");
  expect(store.getWallpaperState()).toBe(before);
  expect(storedRecord()).toMatchObject({ kind: "fluted-3" });
  expect(urls.made).toEqual([]);
});

test("the database's error texts", async () => {
  const store = await loadStore();
  vi.spyOn(indexedDB, "open").mockImplementation(() => {
    const request = { error: null } as unknown as IDBOpenDBRequest;
    queueMicrotask(() => request.onerror?.(new Event("error")));
    return request;
  });
  await expect(store.readStoredImage()).rejects.toThrow("IndexedDB open failed");
});

// Each operation, when the database will not open and when its transaction ends without an error of
// its own: the caller gets the operation's text.
describe("the database's error texts, per operation", () => {
  const operations: [string, (store: Store) => Promise<unknown>, "get" | "put" | "delete", string][] = [
    ["read", (store) => store.readStoredImage(), "get", "IndexedDB read failed"],
    ["write", (store) => store.writeStoredImage(jpeg()), "put", "IndexedDB write failed"],
    ["delete", (store) => store.deleteStoredImage(), "delete", "IndexedDB delete failed"],
  ];

  test.each(operations)("%s: the database does not open", async (_name, run) => {
    const store = await loadStore();
    vi.spyOn(indexedDB, "open").mockImplementation(() => {
      const request = { error: null } as unknown as IDBOpenDBRequest;
      queueMicrotask(() => request.onerror?.(new Event("error")));
      return request;
    });
    await expect(run(store)).rejects.toThrow("IndexedDB open failed");
  });

  test.each(operations)("%s: the transaction aborts without an error", async (_name, run, method, text) => {
    const store = await loadStore();
    vi.spyOn(IDBObjectStore.prototype, method).mockImplementation(function (this: IDBObjectStore) {
      this.transaction.abort();
      return { error: null } as unknown as IDBRequest;
    });
    await expect(run(store)).rejects.toThrow(text);
  });

  test.each(operations)("%s: the transaction cannot start", async (_name, run, _method, text) => {
    const store = await loadStore();
    vi.spyOn(IDBDatabase.prototype, "transaction").mockImplementation(() => {
      throw "closing";
    });
    await expect(run(store)).rejects.toThrow(text);
  });
});

test("a connection that arrives after a blocked open is closed, not kept", async () => {
  const store = await loadStore();
  const close = vi.fn();
  let request!: IDBOpenDBRequest;
  vi.spyOn(indexedDB, "open").mockImplementation(() => {
    request = { error: null, result: { close } } as unknown as IDBOpenDBRequest;
    queueMicrotask(() => request.onblocked?.(new Event("blocked") as IDBVersionChangeEvent));
    return request;
  });
  await expect(store.readStoredImage()).rejects.toThrow("IndexedDB open failed");
  request.onsuccess?.(new Event("success"));
  expect(close).toHaveBeenCalledTimes(1);
});

test("reset without a stored image, and with a failing delete, ends in the default", async () => {
  const store = await loadStore();
  await store.setWallpaperPreset("prism");
  await store.resetWallpaper();
  expect(store.getWallpaperState()).toEqual({ hydrated: true, kind: "v02", preset: "v02", customUri: null });
  await store.setWallpaperPreset("auth");
  vi.spyOn(IDBObjectStore.prototype, "delete").mockImplementation(() => {
    throw new Error("IndexedDB delete failed");
  });
  await store.resetWallpaper();
  expect(store.getWallpaperState().kind).toBe("v02");
  expect(storedRecord()).toMatchObject({ kind: "v02" });
});

test("an unknown preset text shows v02", async () => {
  const store = await loadStore();
  await store.setWallpaperPreset("fluted-2");
  await store.setWallpaperPreset("fluted-0");
  expect(store.getWallpaperState()).toMatchObject({ kind: "v02", preset: "v02" });
});

test("a read error of the stored image shows its preset but keeps the record", async () => {
  const record = { v: 1, kind: "custom", preset: "fluted-5", customUri: "idb:custom" };
  storeRecord(record, "0.1.40");
  await putImage(jpeg());
  const store = await loadStore();
  vi.spyOn(IDBObjectStore.prototype, "get").mockImplementation(() => {
    throw new DOMException("busy", "UnknownError");
  });
  await store.hydrateWallpaper();
  expect(store.getWallpaperState()).toMatchObject({ hydrated: true, kind: "fluted-5", customUri: null });
  expect(storedRecord()).toEqual(record);
  vi.mocked(IDBObjectStore.prototype.get).mockRestore();

  // Next run the image is back.
  const next = await loadStore();
  await next.hydrateWallpaper();
  expect(next.getWallpaperState()).toMatchObject({ kind: "custom", preset: "fluted-5" });
});

test("a stored value that is not a Blob counts as no image", async () => {
  storeRecord({ v: 1, kind: "custom", preset: "prism", customUri: "idb:custom" });
  await putImage("not a picture");
  const store = await loadStore();
  await store.hydrateWallpaper();
  expect(store.getWallpaperState()).toMatchObject({ kind: "prism", customUri: null });
  expect(storedRecord()).toMatchObject({ kind: "prism", customUri: null });
});

test("listeners hear every change, and operations wait for hydration", async () => {
  storeRecord({ v: 1, kind: "fluted-9", preset: "fluted-9", customUri: null });
  const store = await loadStore();
  const seen: string[] = [];
  const stop = store.subscribeWallpaper(() => seen.push(store.getWallpaperState().kind));
  // Not hydrated yet: the operation acts on the hydrated state, and nothing is written before it.
  await store.setWallpaperPreset("auth");
  stop();
  await store.setWallpaperPreset("prism");
  expect(seen).toEqual(["fluted-9", "auth"]);
});

test("predicates and constants", async () => {
  const store = await loadStore();
  expect(store.WALLPAPER_PRESETS).toHaveLength(16);
  expect(store.WALLPAPER_PRESETS.slice(12)).toEqual(["prism", "default", "v02", "auth"]);
  expect(store.DEFAULT_FLUTED_PRESET).toBe("fluted-1");
  expect(["fluted-12", "fluted-13", "fluted-01", "prism", "custom"].map((k) => store.isFlutedWallpaperPreset(k))).toEqual([true, false, false, false, false]);
  expect(store.flutedPresetNumber("fluted-12")).toBe(12);
  expect(["default", "v02", "auth", "prism"].map((k) => store.isImageWallpaperPreset(k))).toEqual([true, true, true, false]);
  expect(store.isWallpaperPreset("custom")).toBe(false);
  expect(Object.keys(store.WALLPAPER_IMAGE_URLS).sort()).toEqual(["auth", "default", "v02"]);
});
