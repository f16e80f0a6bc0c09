// The account's usage record from the service. Only its list of model tiers is read here (which
// tiers the service offers). No request fills it in this build: with no record every tier is usable.

export interface UsageRecord {
  agent_profiles?: { id: string; available: boolean }[];
}

let record: UsageRecord | null = null;
const listeners = new Set<() => void>();

export function getUsageRecord(): UsageRecord | null {
  return record;
}

export function setUsageRecord(next: UsageRecord | null): void {
  record = next;
  for (const listener of [...listeners]) listener();
}

export function subscribeUsageRecord(listener: () => void): () => void {
  listeners.add(listener);
  return () => {
    listeners.delete(listener);
  };
}
