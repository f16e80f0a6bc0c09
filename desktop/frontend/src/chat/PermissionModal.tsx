// The open permission prompt over the chat, and the undo offer of the last change above the composer.
import { useEffect, useRef, useState, useSyncExternalStore } from "react";
import { getLocaleCode } from "../i18n/locale";
import type { LocaleStrings } from "../i18n/types";
import { useRun } from "./chatHooks";
import { McpIcon } from "../integrations/McpIcon";
import { agentSession, undoOfferShown } from "../agent/agentSession";
import { findMcpServer } from "../mcp/mcpServers";
import { describePermissionRequest, resolvePermissionPrompt, type PermissionRequest } from "../agent/permissionPrompt";
import { mcpServerOfAction } from "../agent/toolDispatch";
import { useModalLayer } from "../look/modalLayer";

export function PermissionModal({ t }: { t: LocaleStrings }) {
  const request = useRun((s) => s.pendingPermission) as PermissionRequest | null;
  // The turn state holds whatever the loop set; only a full request is shown.
  if (!request || !request.action || !request.decision) return null;
  // A fresh box per prompt: it starts unchecked every time.
  return <PromptBox key={request.action.action_id + request.decision.trustKey} t={t} request={request} />;
}

function PromptBox({ t, request }: { t: LocaleStrings; request: PermissionRequest }) {
  const [remember, setRemember] = useState(false);
  const box = useRef<HTMLDivElement>(null);
  const deny = useRef<HTMLButtonElement>(null);
  // It starts on Deny, the safe answer to a stray Enter.
  useModalLayer(true, box, { holdFocus: true, initialFocus: deny });
  const d = describePermissionRequest(request.action, request.decision, request.serverDisplayName, t, getLocaleCode());
  return (
    <div ref={box} className="permission-modal" role="dialog" aria-modal="true" aria-labelledby="permission-title">
      <h2 id="permission-title">{t.permissionTitle}</h2>
      <p>{t.permissionLead}</p>
      {request.decision.stale && <p className="permission-stale">{t.permissionStaleNotice}</p>}
      <ServerCard t={t} serverId={mcpServerOfAction(request.action)} />
      <p className="permission-summary">{d.summary}</p>
      {d.preview && <pre className="permission-preview">{d.preview}</pre>}
      <p className={`permission-risk permission-risk--${d.risk}`}>{d.riskLabel}</p>
      {request.decision.showRemember && (
        <label>
          <input type="checkbox" checked={remember} onChange={(e) => setRemember(e.target.checked)} />
          {t.permissionRemember(request.serverDisplayName || t.permissionConnectedApp)}
        </label>
      )}
      <details>
        <summary>{t.permissionDetails}</summary>
        <p>
          {t.permissionToolLabel}: {d.toolName}
        </p>
        <pre>{d.technicalLabel}</pre>
      </details>
      <div className="permission-buttons">
        <button ref={deny} type="button" className="glass-btn" onClick={() => resolvePermissionPrompt(false)}>
          {t.permissionDeny}
        </button>
        <button type="button" className="glass-btn permission-allow" onClick={() => resolvePermissionPrompt(true, false, remember)}>
          {t.permissionAllow}
        </button>
      </div>
    </div>
  );
}

/** The listed MCP server a call goes to: its name and whether it came from the catalogue. */
function ServerCard({ t, serverId }: { t: LocaleStrings; serverId: string | null }) {
  const server = findMcpServer(serverId);
  if (!server) return null;
  return (
    <div className="permission-server">
      <McpIcon id={server.id} name={server.display_name} size={28} />
      <span className="permission-server-name">{server.display_name}</span>
      <span className={`permission-server-badge permission-server-badge--${server.source}`}>
        {server.source === "verified" ? t.permissionVerified : t.permissionCustom}
      </span>
    </div>
  );
}

export function UndoOffer({ t, onFailed }: { t: LocaleStrings; onFailed: (text: string) => void }) {
  const offer = useSyncExternalStore(agentSession.subscribe, () => agentSession.getState().undo);
  const activeChatId = useRun((s) => s.activeChatId);
  const runChatId = useRun((s) => s.runChatId);
  if (!undoOfferShown(offer, activeChatId, runChatId)) return null;
  return (
    <div className="undo-offer" role="status">
      <span>{t.actionUndoPrompt}</span>
      <button type="button" className="glass-btn" onClick={() => agentSession.runUndo().catch(() => onFailed(t.actionUndoFailed))}>
        {t.actionUndo}
      </button>
    </div>
  );
}
