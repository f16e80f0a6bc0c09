// The main window's wallpaper: which preset or the user's own image shows behind the interface.
// The choice lives in local storage; the image itself in IndexedDB, read once per run and then held
// as one object URL. Both windows load this module, only the main window hydrates it.

import { useSyncExternalStore } from "react";
import { APP_VERSION } from "../../shell/identity";
// Web storage read defensively: a failed read is no value, a failed write leaves the state in memory.
import { readKey, writeKey } from "../theme/themeStore";

export const WALLPAPER_PRESETS = [
  "fluted-1",
  "fluted-2",
  "fluted-3",
  "fluted-4",
  "fluted-5",
  "fluted-6",
  "fluted-7",
  "fluted-8",
  "fluted-9",
  "fluted-10",
  "fluted-11",
  "fluted-12",
  "prism",
  "default",
  "v02",
  "auth",
] as const;

export type WallpaperPreset = (typeof WALLPAPER_PRESETS)[number];
export type WallpaperKind = WallpaperPreset | "custom";
export type ImageWallpaperPreset = "default" | "v02" | "auth";

export const DEFAULT_WALLPAPER_PRESET: WallpaperPreset = "v02";
export const DEFAULT_FLUTED_PRESET: WallpaperPreset = "fluted-1";

export const WALLPAPER_IMAGE_URLS: Readonly<Record<ImageWallpaperPreset, string>> = {
  default: new URL("./images/TP_01_v01.jpg", import.meta.url).href,
  v02: new URL("./images/TP_01_v02.jpg", import.meta.url).href,
  auth: new URL("./images/Auth_v5.jpg", import.meta.url).href,
};

export const WALLPAPER_RECORD_KEY = "corvantis.wallpaper.v1";
export const WALLPAPER_VERSION_KEY = "corvantis.wallpaper.appVersion";
export const WALLPAPER_DB_NAME = "corvantis-wallpaper";
export const WALLPAPER_DB_STORE = "blobs";
export const WALLPAPER_DB_KEY = "custom";
const CUSTOM_MARKER = "idb:custom";

export interface WallpaperState {
  hydrated: boolean;
  kind: WallpaperKind;
  preset: WallpaperPreset;
  /** An object URL of the user's image; may stay set while a preset shows so it can be chosen again. */
  customUri: string | null;
}

export interface WallpaperRecord {
  v: 1;
  kind: WallpaperKind;
  preset: WallpaperPreset;
  customUri: string | null;
}

const PRESET_SET: ReadonlySet<string> = new Set(WALLPAPER_PRESETS);

export function isWallpaperPreset(value: unknown): value is WallpaperPreset {
  return typeof value === "string" && PRESET_SET.has(value);
}

export function isImageWallpaperPreset(value: unknown): value is ImageWallpaperPreset {
  return value === "default" || value === "v02" || value === "auth";
}

export function isFlutedWallpaperPreset(value: unknown): boolean {
  return isWallpaperPreset(value) && value.startsWith("fluted-");
}

/** 1 to 12 for a fluted identifier; NaN for anything else. */
export function flutedPresetNumber(value: string): number {
  return isFlutedWallpaperPreset(value) ? Number(value.slice(7)) : Number.NaN;
}

function isKind(value: unknown): value is WallpaperKind {
  return value === "custom" || isWallpaperPreset(value);
}

interface NormalizedRecord {
  kind: WallpaperKind;
  preset: WallpaperPreset;
}

/** What a stored record means; a value without usable fields is the default preset. */
export function normalizeWallpaperRecord(raw: unknown): NormalizedRecord {
  const fields = raw !== null && typeof raw === "object" ? (raw as Record<string, unknown>) : {};
  const kind = isKind(fields.kind) ? fields.kind : DEFAULT_WALLPAPER_PRESET;
  const preset = isWallpaperPreset(fields.preset) ? fields.preset : isWallpaperPreset(kind) ? kind : DEFAULT_WALLPAPER_PRESET;
  const hasImage = typeof fields.customUri === "string" && fields.customUri.length > 0;
  if (kind === "custom") return hasImage ? { kind, preset } : { kind: preset, preset };
  return { kind, preset: kind };
}

function readRecord(): NormalizedRecord | null {
  const text = readKey(WALLPAPER_RECORD_KEY);
  if (text === null) return null;
  let parsed: unknown;
  try {
    parsed = JSON.parse(text);
  } catch {
    return null;
  }
  return parsed === null ? null : normalizeWallpaperRecord(parsed);
}

function versionChanged(): boolean {
  return readKey(WALLPAPER_VERSION_KEY) !== APP_VERSION;
}

function defaultState(hydrated: boolean): WallpaperState {
  return { hydrated, kind: DEFAULT_WALLPAPER_PRESET, preset: DEFAULT_WALLPAPER_PRESET, customUri: null };
}

/** What the first frame shows, before anything asynchronous has run. */
function initialState(): WallpaperState {
  const record = readRecord();
  if (record === null || (record.kind !== "custom" && versionChanged())) return defaultState(false);
  // The user's image needs the database; its preset shows until then.
  return { hydrated: false, kind: record.kind === "custom" ? record.preset : record.kind, preset: record.preset, customUri: null };
}

// ---------------------------------------------------------------------------------------------
// The image database: each operation opens it, runs one transaction and closes it again.

// The database's own error when it gives one (a DOMException, which is not always an Error here).
function ownError(value: unknown, fallback: string): Error {
  if (value instanceof Error) return value;
  if (value !== null && typeof value === "object" && typeof (value as { message?: unknown }).message === "string") {
    return value as Error;
  }
  return new Error(fallback);
}

function requestError(request: IDBRequest | IDBTransaction | null, fallback: string): Error {
  return ownError(request?.error, fallback);
}

function openDatabase(): Promise<IDBDatabase> {
  return new Promise((resolve, reject) => {
    let request: IDBOpenDBRequest;
    try {
      request = indexedDB.open(WALLPAPER_DB_NAME, 1);
    } catch (e) {
      reject(ownError(e, "IndexedDB open failed"));
      return;
    }
    request.onupgradeneeded = () => {
      const db = request.result;
      if (!db.objectStoreNames.contains(WALLPAPER_DB_STORE)) db.createObjectStore(WALLPAPER_DB_STORE);
    };
    // A blocked open has already failed for the caller; a connection that still arrives is nobody's
    // and would hold the database open, so it is closed at once.
    let refused = false;
    request.onsuccess = () => {
      if (refused) request.result.close();
      else resolve(request.result);
    };
    request.onerror = () => reject(requestError(request, "IndexedDB open failed"));
    request.onblocked = () => {
      refused = true;
      reject(new Error("IndexedDB open failed"));
    };
  });
}

async function withStore<T>(
  mode: IDBTransactionMode,
  failure: string,
  run: (store: IDBObjectStore) => IDBRequest,
  result: (request: IDBRequest) => T,
): Promise<T> {
  const db = await openDatabase();
  try {
    return await new Promise<T>((resolve, reject) => {
      let request: IDBRequest;
      let tx: IDBTransaction;
      try {
        tx = db.transaction(WALLPAPER_DB_STORE, mode);
        request = run(tx.objectStore(WALLPAPER_DB_STORE));
      } catch (e) {
        reject(ownError(e, failure));
        return;
      }
      // A write counts once it is committed, not when the request succeeds.
      tx.oncomplete = () => resolve(result(request));
      tx.onerror = () => reject(requestError(request.error ? request : tx, failure));
      tx.onabort = () => reject(requestError(tx, failure));
    });
  } finally {
    db.close();
  }
}

export function readStoredImage(): Promise<unknown> {
  return withStore(
    "readonly",
    "IndexedDB read failed",
    (s) => s.get(WALLPAPER_DB_KEY),
    (r) => r.result,
  );
}

export function writeStoredImage(blob: Blob): Promise<void> {
  return withStore(
    "readwrite",
    "IndexedDB write failed",
    (s) => s.put(blob, WALLPAPER_DB_KEY),
    () => undefined,
  );
}

export function deleteStoredImage(): Promise<void> {
  return withStore(
    "readwrite",
    "IndexedDB delete failed",
    (s) => s.delete(WALLPAPER_DB_KEY),
    () => undefined,
  );
}

function isBlob(value: unknown): value is Blob {
  return typeof Blob !== "undefined" && value instanceof Blob;
}

// ---------------------------------------------------------------------------------------------
// The store.

let state: WallpaperState = initialState();
let hydration: Promise<void> | null = null;
const listeners = new Set<() => void>();

function writeRecord(): void {
  const record: WallpaperRecord = {
    v: 1,
    kind: state.kind,
    preset: state.preset,
    customUri: state.kind === "custom" ? CUSTOM_MARKER : null,
  };
  writeKey(WALLPAPER_RECORD_KEY, JSON.stringify(record));
}

function setState(next: WallpaperState, options: { writeRecord: boolean } = { writeRecord: true }): void {
  state = next;
  for (const listener of [...listeners]) listener();
  if (options.writeRecord && state.hydrated) writeRecord();
}

function newObjectUrl(blob: Blob): string {
  if (state.customUri !== null) URL.revokeObjectURL(state.customUri);
  return URL.createObjectURL(blob);
}

interface HydrationResult {
  state: WallpaperState;
  /** False when the stored record must stay as it is (its image could not be read this run). */
  writeRecord: boolean;
}

async function readStoredState(): Promise<HydrationResult> {
  const changed = versionChanged();
  const record = readRecord();
  if (record === null || (record.kind !== "custom" && changed)) return { state: defaultState(true), writeRecord: true };
  if (record.kind !== "custom") return { state: { hydrated: true, kind: record.kind, preset: record.preset, customUri: null }, writeRecord: true };
  const asPreset: WallpaperState = { hydrated: true, kind: record.preset, preset: record.preset, customUri: null };
  let stored: unknown;
  try {
    stored = await readStoredImage();
  } catch {
    // A passing database failure must not cost the user their image: show the preset for this run
    // and leave the record saying "custom" until the user chooses something else.
    return { state: asPreset, writeRecord: false };
  }
  if (isBlob(stored)) {
    return { state: { hydrated: true, kind: "custom", preset: record.preset, customUri: newObjectUrl(stored) }, writeRecord: true };
  }
  return { state: changed ? defaultState(true) : asPreset, writeRecord: true };
}

/** Reads the stored choice once per page; every later call shares the same run. Never rejects. */
export function hydrateWallpaper(): Promise<void> {
  if (hydration === null) {
    hydration = (async () => {
      let result: HydrationResult;
      try {
        result = await readStoredState();
      } catch {
        result = { state: defaultState(true), writeRecord: true };
      }
      setState(result.state, { writeRecord: result.writeRecord });
      writeKey(WALLPAPER_VERSION_KEY, APP_VERSION);
    })();
  }
  return hydration;
}

export function getWallpaperState(): WallpaperState {
  return state;
}

export function subscribeWallpaper(listener: () => void): () => void {
  listeners.add(listener);
  return () => {
    listeners.delete(listener);
  };
}

export function useWallpaper(): WallpaperState {
  return useSyncExternalStore(subscribeWallpaper, getWallpaperState, getWallpaperState);
}

export async function setWallpaperPreset(preset: string): Promise<void> {
  await hydrateWallpaper();
  const next = isWallpaperPreset(preset) ? preset : DEFAULT_WALLPAPER_PRESET;
  setState({ ...state, kind: next, preset: next });
}

export async function setCustomWallpaper(image: Blob): Promise<void> {
  await hydrateWallpaper();
  await writeStoredImage(image);
  setState({ ...state, kind: "custom", customUri: newObjectUrl(image) });
}

/** Shows this run's image again; false when none was loaded or chosen in this run. */
export async function selectCustomWallpaper(): Promise<boolean> {
  await hydrateWallpaper();
  if (state.customUri === null) return false;
  setState({ ...state, kind: "custom" });
  return true;
}

export async function resetWallpaper(): Promise<void> {
  await hydrateWallpaper();
  try {
    await deleteStoredImage();
  } catch {
    // The record no longer points at it; a later image replaces it.
  }
  if (state.customUri !== null) URL.revokeObjectURL(state.customUri);
  setState(defaultState(true));
}

/**
 * Under automation only (navigator.webdriver), the store's operations on the page's window, so that
 * tests of the real program can choose a wallpaper or store an image the way the picker does.
 */
export function installWallpaperTestHook(win: Window = window): void {
  if (!win.navigator.webdriver) return;
  const hooks = ((win as unknown as { __corvantisTestHooks?: Record<string, unknown> }).__corvantisTestHooks ??= {});
  hooks.wallpaper = { getWallpaperState, hydrateWallpaper, setWallpaperPreset, setCustomWallpaper, selectCustomWallpaper, resetWallpaper };
}
