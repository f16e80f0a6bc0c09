// The trust learned per kind of action: approvals, denials and undos kept in the page's storage under
// one key each, and whether what was learned is enough, for how reversible the action is, to run it
// without asking again.

import type { Reversibility } from "./actionRisk";

export const TRUST_STORE_KEY = "corvantis.permission.trust";

export interface TrustRecord {
  key: string;
  approvals: number;
  denials: number;
  undoCount: number;
  consecutiveDenials: number;
  lastDecisionAt: number;
  autoApproved: boolean;
}

export const TRUST_THRESHOLDS: Record<Reversibility, number> = {
  none: 0.6,
  native_undo: 0.8,
  backup: 0.88,
  irreversible: Number.POSITIVE_INFINITY,
};
export const TRUST_STALE_MS = 720 * 3_600_000;

type TrustStore = Record<string, TrustRecord>;

function storage(): Storage | null {
  try {
    return typeof localStorage === "undefined" ? null : localStorage;
  } catch {
    return null;
  }
}

export function readTrustStore(): TrustStore {
  try {
    const raw = storage()?.getItem(TRUST_STORE_KEY);
    const parsed: unknown = raw ? JSON.parse(raw) : {};
    return parsed && typeof parsed === "object" && !Array.isArray(parsed) ? (parsed as TrustStore) : {};
  } catch {
    return {};
  }
}

export function writeTrustStore(store: TrustStore): void {
  try {
    storage()?.setItem(TRUST_STORE_KEY, JSON.stringify(store));
  } catch {
    // A full or blocked storage only means the trust is not kept.
  }
}

function newRecord(key: string): TrustRecord {
  return { key, approvals: 0, denials: 0, undoCount: 0, consecutiveDenials: 0, lastDecisionAt: 0, autoApproved: false };
}

export function trustScore(r: TrustRecord): number {
  return ((r.approvals + 1) / (r.approvals + r.denials + 2)) * (1 - Math.min(r.undoCount / Math.max(r.approvals, 1), 0.9));
}

export function isTrustStale(lastDecisionAt: number, now = Date.now()): boolean {
  return lastDecisionAt > 0 && now - lastDecisionAt > TRUST_STALE_MS;
}

export function isTrustedEnough(key: string, reversibility: Reversibility, stale: boolean): boolean {
  if (reversibility === "irreversible" || stale) return false;
  const r = readTrustStore()[key];
  if (!r) return false;
  if (r.consecutiveDenials > 0) return false;
  if (r.autoApproved) return true;
  return trustScore(r) >= TRUST_THRESHOLDS[reversibility];
}

export function recordPermissionDecision(key: string, kind: "approve" | "deny" | "undo", remember = false, now = Date.now()): void {
  const store = readTrustStore();
  const r: TrustRecord = { ...newRecord(key), ...(store[key] ?? {}), key, lastDecisionAt: now };
  if (kind === "approve") {
    r.approvals += remember ? 5 : 1;
    r.consecutiveDenials = 0;
    if (remember) r.autoApproved = true;
  } else if (kind === "deny") {
    r.denials += 1;
    r.consecutiveDenials += 1;
    r.autoApproved = false;
  } else {
    r.undoCount += 1;
    r.autoApproved = false;
  }
  store[key] = r;
  writeTrustStore(store);
}
