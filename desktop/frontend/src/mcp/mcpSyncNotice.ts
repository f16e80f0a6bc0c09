// The chat's notice after a tool sync: which servers are ready, and for the first failure the
// connector error text in its chat form.

import type { McpSyncResult } from "../service/chatTypes";
import { SYNC_NOTICE_TEXTS } from "../i18n/areas/connectors";
import type { LocaleCode } from "../i18n/types";
import { connectorErrorText, HostNotReady, mcpErrorKind } from "./connectorErrors";

export interface SyncResultLine extends McpSyncResult {
  toolCount?: number;
  errorCode?: string;
}

export interface SyncResult {
  results: SyncResultLine[];
  skipped?: boolean;
}

export interface SyncNotice {
  type: "success" | "info" | "error";
  title: string;
  message: string;
}

export function formatMcpSyncNotice(result: SyncResult, locale: LocaleCode): SyncNotice | null {
  if (result.skipped || !result.results.length) return null;
  const t = SYNC_NOTICE_TEXTS[locale];
  const good = result.results.filter((r) => r.ok);
  const bad = result.results.filter((r) => !r.ok);
  const names = (list: SyncResultLine[]) => list.map((r) => r.displayName).join(", ");
  if (!bad.length) return { type: "success", title: t.ready(names(good)), message: "" };
  const first = bad[0];
  const remote = first.serverId.toLowerCase().includes("canva");
  const kindFrom = first.errorCode === "host_down" || first.errorCode === "needs_update" ? new HostNotReady(first.errorCode) : (first.error ?? "");
  const kind = mcpErrorKind(kindFrom, remote);
  let message = connectorErrorText(kind, first.displayName, "chat", locale);
  if (good.length) message += ` · ${t.ready(names(good))}`;
  return { type: good.length ? "info" : "error", title: t.failed(names(bad)), message };
}

/** The toast of a notice: its title, or title · message; errors as errors, the rest as successes. */
export function noticeToast(notice: SyncNotice): { text: string; tone: "success" | "error" } {
  return { text: notice.message ? `${notice.title} · ${notice.message}` : notice.title, tone: notice.type === "error" ? "error" : "success" };
}
