// One step of a running turn, as the activity view keeps it and the orb shows it.
export interface ActivityEntry {
  id: string;
  label: string;
  progressLabel: string;
  literal: boolean;
  kind: string;
  targets: string[];
  count: number;
  status: "running" | "done" | "failed";
  note?: string;
  sub?: string;
  detail?: string;
  startedAt: number;
  endedAt?: number;
}
