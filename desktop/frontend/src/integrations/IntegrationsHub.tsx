// The integrations hub over the main screen: the connector catalogue with its detail panels, the
// custom MCP servers ("plugins"), and the coming skills.
import { useCallback, useEffect, useRef, useState } from "react";
import { useLocale } from "../i18n/locale";
import { TOAST_DURATION_MS } from "../look/toast/ToastProvider";
import { useModalLayer } from "../look/modalLayer";
import { invoke } from "../shell/bridge";
import { integrationKind, getBundledRuntime, isHttpEntry, onWindows, transportFact, type Env } from "./catalog";
import { fetchMcpCatalog, readAccountStatus, type CatalogEntry } from "../mcp/connectorService";
import { connectorState, loadInstalled, migrateInstalled, setConnectionStatus, setServerEnabled } from "./connectorStore";
import { featuredIndex, initialEnvForm, mainButtonLabel, type FlowPhase } from "./hubModel";
import { HUB_TEXTS, type HubTexts, type StepDone } from "../i18n/areas/integrationsHub";
import { probeMcpServer } from "../mcp/mcpProbe";
import {
  findMcpServer,
  importMcpServersJson,
  isRemoteHttpUrl,
  loadMcpServers,
  MCP_IMPORT_EXAMPLES,
  replaceCustomServers,
  saveMcpServersSecurely,
  updateServerUrl,
  validateMcpUrl,
  type McpServerConfig,
} from "../mcp/mcpServerList";
import { invalidateMcpSyncCache } from "../mcp/mcpSyncState";
import { noticeToast } from "../mcp/mcpSyncNotice";
import { McpIcon } from "./McpIcon";
import { primaryIntegrationAction, uninstallIntegration, type BuildProgress, type FlowToast } from "./setupFlows";
import "./hub.css";

export type HubTab = "skills" | "connectors" | "plugins";
type ToastFn = (t: FlowToast) => void;

function useHubTexts(): { t: HubTexts; locale: "en" | "es" } {
  const { code } = useLocale();
  return { t: HUB_TEXTS[code], locale: code };
}

const message = (err: unknown) => (err instanceof Error ? err.message : String(err));

export function IntegrationsHub({
  accessToken,
  onClose,
  onConnectorReady,
  onUseExample,
  onToast,
}: {
  accessToken: string | null;
  onClose: () => void;
  onConnectorReady: () => void;
  onUseExample: (text: string) => void;
  onToast: (text: string, tone: "success" | "error") => void;
}) {
  const { t } = useHubTexts();
  const [tab, setTab] = useState<HubTab>("connectors");
  const [detail, setDetail] = useState<string | null>(null);
  useEffect(() => migrateInstalled(), []);
  // The app shows one toast at a time: one that follows another at once (the connected toast, then the
  // Epic notice) waits until the first has been seen.
  const shown = useRef({ queue: Promise.resolve(), at: -Infinity });
  const toast = useCallback<ToastFn>(
    (n) => {
      const out = noticeToast({ type: n.type, title: n.title, message: n.message ?? "" });
      const line = shown.current;
      line.queue = line.queue.then(async () => {
        const wait = line.at + TOAST_DURATION_MS - Date.now();
        if (wait > 0) await new Promise((r) => setTimeout(r, wait));
        onToast(out.text, out.tone);
        line.at = Date.now();
      });
    },
    [onToast],
  );
  const switchTab = (next: HubTab) => {
    setTab(next);
    setDetail(null);
  };
  // A dialog: it holds the focus and gives it back when it closes. Escape closes it, or first a dialog of
  // its own (the uninstall question); it never reaches the screen behind, where it would stop a running turn.
  const root = useRef<HTMLDivElement>(null);
  useModalLayer(true, root, { holdFocus: true, onEscape: onClose });
  return (
    <div ref={root} className="integrations-hub" role="dialog" aria-modal="true" aria-label={t.title} tabIndex={-1}>
      <div className="integrations-hub-head" data-toast-clear>
        <h2>{t.title}</h2>
        <button type="button" className="glass-btn" onClick={onClose}>
          {t.close}
        </button>
      </div>
      <nav className="integrations-hub-tabs">
        {(["skills", "connectors", "plugins"] as const).map((name) => (
          <button
            key={name}
            type="button"
            className={tab === name ? "glass-btn integrations-tab--on" : "glass-btn"}
            aria-pressed={tab === name}
            onClick={() => switchTab(name)}
          >
            {t[name]}
          </button>
        ))}
      </nav>
      {tab === "skills" && <SkillsPanel t={t} />}
      {tab === "connectors" && !detail && <ConnectorsPanel accessToken={accessToken} onOpen={setDetail} />}
      {tab === "connectors" && detail && (
        <IntegrationDetailPanel
          catalogId={detail}
          accessToken={accessToken}
          onToast={toast}
          onBack={() => setDetail(null)}
          onConnectorReady={onConnectorReady}
          onUseExample={(text) => {
            onUseExample(text);
            onClose();
          }}
        />
      )}
      {tab === "plugins" && <PluginsPanel onToast={toast} />}
    </div>
  );
}

export function SkillsPanel({ t }: { t: HubTexts }) {
  return (
    <section className="integrations-panel">
      <h3>{t.comingSoon}</h3>
      <p>{t.skillsBody}</p>
    </section>
  );
}

function stateLabel(t: HubTexts, id: string): string | null {
  const state = connectorState(id);
  return state === "connected" ? t.connected : state === "error" ? t.error : null;
}

export function ConnectorsPanel({ accessToken, onOpen }: { accessToken: string | null; onOpen: (id: string) => void }) {
  const { t } = useHubTexts();
  const [entries, setEntries] = useState<CatalogEntry[] | null>(null);
  const [failed, setFailed] = useState(false);
  const [reload, setReload] = useState(0);
  const [featured, setFeatured] = useState<number | null>(null);
  useEffect(() => {
    let live = true;
    setEntries(null);
    fetchMcpCatalog(accessToken).then(
      (list) => {
        if (!live) return;
        setFailed(false);
        setEntries(list);
        setFeatured((f) => f ?? featuredIndex(list, (id) => connectorState(id) !== null));
      },
      () => {
        if (!live) return;
        setFailed(true);
        setEntries([]);
      },
    );
    return () => {
      live = false;
    };
  }, [accessToken, reload]);
  if (entries === null) return <p className="integrations-panel">{t.loadingConnectors}</p>;
  if (!entries.length) {
    return (
      <section className="integrations-panel">
        <h3>{failed ? t.loadFailedTitle : t.emptyTitle}</h3>
        <p>{failed ? t.loadFailedHint : t.emptyHint}</p>
        <button type="button" className="glass-btn" onClick={() => setReload((n) => n + 1)}>
          {t.tryAgain}
        </button>
      </section>
    );
  }
  const index = Math.min(featured ?? 0, entries.length - 1);
  const top = entries[index];
  const label = stateLabel(t, top.id);
  return (
    <section className="integrations-panel">
      <button type="button" className="connector-featured" onClick={() => onOpen(top.id)} data-testid="connector-featured">
        <McpIcon id={top.id} name={top.display_name} size={68} />
        <strong>{top.display_name}</strong>
        <span>{connectorState(top.id) ? t.installed : t.notInstalled}</span>
        {label && <span className="connector-state">{label}</span>}
      </button>
      {entries.length > 1 && (
        <div className="connector-dots">
          {entries.map((e, i) => (
            <button
              key={e.id}
              type="button"
              aria-label={e.display_name}
              aria-pressed={i === index}
              className={i === index ? "connector-dot connector-dot--on" : "connector-dot"}
              onClick={() => setFeatured(i)}
            />
          ))}
        </div>
      )}
      <ul className="connector-rows">
        {entries
          .filter((_, i) => i !== index)
          .map((e) => (
            <li key={e.id}>
              <button type="button" className="connector-row" onClick={() => onOpen(e.id)}>
                <McpIcon id={e.id} name={e.display_name} size={28} />
                <span>{e.display_name}</span>
                {connectorState(e.id) ? <span className="connector-installed">● {t.installed}</span> : <span className="connector-add">+</span>}
              </button>
            </li>
          ))}
      </ul>
    </section>
  );
}

export function ConnectorGuide({ entry, t }: { entry: CatalogEntry; t: HubTexts }) {
  const kind = integrationKind(entry.id);
  const texts = kind ? t.kinds[kind] : null;
  const requirements = texts ? texts.requirements : (entry.prerequisites ?? []);
  const steps: [string, StepDone][] = texts ? texts.steps : [[t.pressConnect, "connected"]];
  const state = connectorState(entry.id);
  const reached = (done: StepDone) => (done === "connected" ? state === "connected" : done === "installed" ? state !== null : false);
  let last = -1;
  steps.forEach(([, done], i) => {
    if (reached(done)) last = i;
  });
  return (
    <div className="connector-guide">
      <h4>{t.whatYouNeed}</h4>
      <ul>
        {requirements.map((r) => (
          <li key={r}>{r}</li>
        ))}
      </ul>
      <h4>{t.howToSetUp}</h4>
      <ol>
        {steps.map(([text], i) => (
          <li key={text} className={i <= last ? "guide-step guide-step--done" : i === last + 1 ? "guide-step guide-step--current" : "guide-step"}>
            {text}
            {i <= last && <span className="guide-done"> · {t.done}</span>}
          </li>
        ))}
      </ol>
      {texts && texts.studio.length > 0 && (
        <details>
          <summary>{t.forStudios}</summary>
          <ul>
            {texts.studio.map((s) => (
              <li key={s}>{s}</li>
            ))}
          </ul>
        </details>
      )}
    </div>
  );
}

export function UninstallConfirm({
  t,
  entry,
  busy,
  onCancel,
  onConfirm,
}: {
  t: HubTexts;
  entry: CatalogEntry;
  busy: boolean;
  onCancel: () => void;
  onConfirm: (removeAddon: boolean) => void;
}) {
  const [removeAddon, setRemoveAddon] = useState(false);
  const box = useRef<HTMLDivElement>(null);
  const cancel = useRef<HTMLButtonElement>(null);
  useModalLayer(true, box, { holdFocus: true, initialFocus: cancel, onEscape: () => !busy && onCancel() });
  useEffect(() => {
    const overflow = document.body.style.overflow;
    document.body.style.overflow = "hidden";
    return () => {
      document.body.style.overflow = overflow;
    };
  }, []);
  return (
    <div className="uninstall-backdrop" onClick={(e) => e.target === e.currentTarget && !busy && onCancel()}>
      <div ref={box} className="uninstall-confirm" role="alertdialog" aria-modal="true" aria-label={t.uninstallTitle(entry.display_name)} tabIndex={-1}>
        <small>{t.connectorLabel}</small>
        <h3>{t.uninstallTitle(entry.display_name)}</h3>
        <p>{t.uninstallBody}</p>
        <div className="uninstall-card">
          <McpIcon id={entry.id} name={entry.display_name} size={36} />
          <strong>{entry.display_name}</strong>
          <span>{t.verified}</span>
        </div>
        {integrationKind(entry.id) === "revitAutodesk" && (
          <label>
            <input type="checkbox" checked={removeAddon} onChange={(e) => setRemoveAddon(e.target.checked)} />
            {t.removeAddon}
          </label>
        )}
        <div className="uninstall-buttons">
          <button ref={cancel} type="button" className="glass-btn" onClick={onCancel} disabled={busy}>
            {t.cancel}
          </button>
          <button type="button" className="glass-btn" onClick={() => onConfirm(removeAddon)} disabled={busy}>
            {busy ? t.removing : t.uninstall}
          </button>
        </div>
      </div>
    </div>
  );
}

export function IntegrationDetailPanel({
  catalogId,
  accessToken,
  onToast,
  onBack,
  onConnectorReady,
  onUseExample,
}: {
  catalogId: string;
  accessToken: string | null;
  onToast: ToastFn;
  onBack: () => void;
  onConnectorReady: () => void;
  onUseExample: (text: string) => void;
}) {
  const { t, locale } = useHubTexts();
  const [entry, setEntry] = useState<CatalogEntry | null | undefined>(undefined);
  const [reload, setReload] = useState(0);
  const [form, setForm] = useState<Env>({});
  const [phase, setPhase] = useState<FlowPhase>(null);
  const [progress, setProgress] = useState<BuildProgress | null>(null);
  const [confirming, setConfirming] = useState(false);
  const [windows, setWindows] = useState(false);
  const [, setVersion] = useState(0);
  const refresh = () => setVersion((n) => n + 1);
  const closed = useRef(new AbortController());
  useEffect(() => () => closed.current.abort(), []);

  useEffect(() => {
    let live = true;
    setEntry(undefined);
    Promise.all([fetchMcpCatalog(accessToken), getBundledRuntime(), onWindows()]).then(
      ([list, rt, win]) => {
        if (!live) return;
        const found = list.find((e) => e.id === catalogId) ?? null;
        setEntry(found);
        setWindows(win);
        if (found) setForm(initialEnvForm(found, findMcpServer(found.id), rt));
      },
      () => live && setEntry(null),
    );
    return () => {
      live = false;
    };
  }, [accessToken, catalogId, reload]);

  // A remote account's state comes from the service; a late answer of an earlier read is dropped.
  useEffect(() => {
    if (!entry || !accessToken || !isHttpEntry(entry) || !isRemoteHttpUrl(entry.id, entry.url ?? "")) return;
    let live = true;
    readAccountStatus(accessToken, entry.id).then(
      (s) => {
        if (!live || !connectorState(entry.id)) return;
        setConnectionStatus(entry.id, s.connected ? "connected" : "idle");
        refresh();
      },
      () => undefined,
    );
    return () => {
      live = false;
    };
  }, [entry, accessToken]);

  if (entry === undefined) return <p className="integrations-panel">{t.loadingConnector}</p>;
  if (entry === null) {
    return (
      <section className="integrations-panel">
        <p>{t.connectorLoadFailed}</p>
        <button type="button" className="glass-btn" onClick={() => setReload((n) => n + 1)}>
          {t.tryAgain}
        </button>
        <button type="button" className="glass-btn" onClick={onBack}>
          {t.back}
        </button>
      </section>
    );
  }

  const kind = integrationKind(entry.id);
  const texts = kind ? t.kinds[kind] : null;
  const state = connectorState(entry.id);
  const record = loadInstalled().find((r) => r.catalogId === entry.id);
  const label = stateLabel(t, entry.id);
  const urlKey = entry.url_env_key || "MCP_HTTP_URL";
  const showForm = kind !== "revit" && kind !== "revitAutodesk" && kind !== "blender" && kind !== "unreal" && (entry.env_keys?.length ?? 0) > 0;
  const ctx = {
    locale,
    token: accessToken,
    toast: onToast,
    onPhase: setPhase,
    onProgress: setProgress,
    onConnectorReady,
    signal: closed.current.signal,
  };
  const run = () => {
    if (phase) return;
    // Each flow shows its own failures; anything that still escapes one gets the plain error toast.
    primaryIntegrationAction(entry, form, ctx)
      .catch((err: unknown) => onToast({ type: "error", title: t.error, message: message(err) }))
      .finally(refresh);
  };
  return (
    <section className="integrations-panel integration-detail">
      <header className="integration-detail-head">
        <button type="button" className="glass-btn" aria-label={t.back} onClick={onBack}>
          ‹
        </button>
        <h3>{entry.display_name}</h3>
        <span>{state ? t.installed : t.notInstalled}</span>
        {label && <span className="connector-state">{label}</span>}
        {state === "error" && record?.lastError && <p className="integration-error">{record.lastError}</p>}
        <McpIcon id={entry.id} name={entry.display_name} size={68} />
      </header>
      <p>{texts?.description ?? entry.description ?? ""}</p>
      <ConnectorGuide entry={entry} t={t} />
      <dl className="integration-facts">
        {entry.publisher && (
          <>
            <dt>{t.publisher}</dt>
            <dd>{entry.publisher}</dd>
          </>
        )}
        <dt>{t.transport}</dt>
        <dd>{transportFact(entry, windows)}</dd>
        {(texts?.security || entry.security_notice) && (
          <>
            <dt>{t.security}</dt>
            <dd>{texts?.security || entry.security_notice}</dd>
          </>
        )}
        {entry.docs_url && (
          <>
            <dt>{t.documentation}</dt>
            <dd>
              <button type="button" className="link-btn" onClick={() => void invoke("open_url", { url: entry.docs_url }).catch(() => undefined)}>
                {entry.docs_url}
              </button>
            </dd>
          </>
        )}
        {isHttpEntry(entry) && (
          <>
            <dt>{t.httpUrl}</dt>
            <dd>{form[urlKey] || entry.url}</dd>
          </>
        )}
      </dl>
      {showForm && (
        <fieldset className="integration-env">
          <legend>{t.connection}</legend>
          {(entry.env_keys ?? []).map((k) => (
            <label key={k.key}>
              {texts?.envLabels[k.key] ?? k.label ?? k.key}
              <input
                type={k.secret ? "password" : "text"}
                autoComplete="off"
                value={form[k.key] ?? ""}
                onChange={(e) => setForm((f) => ({ ...f, [k.key]: e.target.value }))}
              />
            </label>
          ))}
        </fieldset>
      )}
      {state === "connected" && texts && texts.examples.length > 0 && (
        <div className="integration-examples">
          <p>{t.examplesLead}</p>
          {texts.examples.map((ex) => (
            <button key={ex} type="button" className="glass-btn" onClick={() => onUseExample(ex)}>
              “{ex}”
            </button>
          ))}
        </div>
      )}
      <div className="integration-actions">
        <button type="button" className="glass-btn integration-main" disabled={phase !== null} onClick={run}>
          {mainButtonLabel(t, state, phase, progress)}
        </button>
        {state && (
          <button type="button" className="glass-btn" onClick={() => setConfirming(true)}>
            {t.uninstall}
          </button>
        )}
      </div>
      {confirming && (
        <UninstallConfirm
          t={t}
          entry={entry}
          busy={phase !== null}
          onCancel={() => setConfirming(false)}
          onConfirm={(removeAddon) => {
            setPhase("disconnecting");
            void uninstallIntegration(entry, removeAddon, ctx)
              .catch((err) => onToast({ type: "error", title: t.error, message: message(err) }))
              .finally(() => {
                setPhase(null);
                setConfirming(false);
                onBack();
              });
          }}
        />
      )}
    </section>
  );
}

export function PluginsPanel({ onToast }: { onToast: ToastFn }) {
  const { t } = useHubTexts();
  const [text, setText] = useState("");
  const [servers, setServers] = useState<McpServerConfig[]>(() => loadMcpServers());
  const [probing, setProbing] = useState<Set<string>>(new Set());
  const [urls, setUrls] = useState<Record<string, string>>({});
  const custom = servers.filter((s) => s.source === "custom");
  const reread = () => setServers(loadMcpServers());
  const fail = (title: string, err: unknown) => onToast({ type: "error", title, message: message(err) });

  const importJson = async () => {
    let imported: McpServerConfig[];
    try {
      imported = importMcpServersJson(text);
    } catch (err) {
      fail(t.invalidJson, err);
      return;
    }
    if (!imported.length) {
      onToast({ type: "error", title: t.invalidJson, message: t.useFormat });
      return;
    }
    try {
      await replaceCustomServers(imported);
    } catch (err) {
      // The credential store refused the imported secrets: nothing was saved.
      onToast({ type: "error", title: message(err) });
      return;
    }
    invalidateMcpSyncCache();
    reread();
    onToast({ type: "success", title: imported.length === 1 ? t.pluginImported : t.pluginsImported(imported.length) });
  };

  const toggle = async (server: McpServerConfig, on: boolean) => {
    try {
      await saveMcpServersSecurely(setServerEnabled(loadMcpServers(), server.id, on));
    } catch (err) {
      fail(t.couldNotConnectTo(server.display_name), err);
      return;
    }
    invalidateMcpSyncCache();
    reread();
    if (!on) {
      onToast({ type: "info", title: t.pluginInactive });
      return;
    }
    setProbing((p) => new Set(p).add(server.id));
    try {
      const probe = await probeMcpServer(findMcpServer(server.id) ?? server);
      onToast({ type: "success", title: t.serverConnected(server.display_name), message: t.toolsReady(probe.tools.length) });
    } catch (err) {
      fail(t.couldNotConnectTo(server.display_name), err);
    } finally {
      setProbing((p) => {
        const next = new Set(p);
        next.delete(server.id);
        return next;
      });
    }
  };

  const remove = async (server: McpServerConfig) => {
    try {
      await saveMcpServersSecurely(loadMcpServers().filter((s) => s.id !== server.id));
    } catch (err) {
      fail(t.error, err);
      return;
    }
    invalidateMcpSyncCache();
    reread();
    onToast({ type: "info", title: t.pluginRemoved });
  };

  const saveUrl = async (server: McpServerConfig) => {
    const url = urls[server.id] ?? (server.transport.kind === "http" ? server.transport.url : "");
    try {
      validateMcpUrl(url);
    } catch (err) {
      fail(t.invalidJson, err);
      return;
    }
    try {
      await updateServerUrl(server.id, url);
    } catch (err) {
      // The store refused the server's secrets: the list stays as it was.
      fail(t.error, err);
      return;
    }
    invalidateMcpSyncCache();
    reread();
    onToast({ type: "success", title: t.urlSaved });
  };

  const head = custom[0];
  return (
    <section className="integrations-panel plugins-panel">
      <header>
        {head && <McpIcon id={head.id} name={head.display_name} size={48} />}
        <h3>{head ? head.display_name : t.pluginsTitle}</h3>
        <span>{head ? t.installed : t.notInstalled}</span>
      </header>
      <div className="plugins-templates">
        {[t.loadBlender, t.loadUnreal].map((label, i) => (
          <button
            key={label}
            type="button"
            className="glass-btn"
            onClick={() => {
              setText(MCP_IMPORT_EXAMPLES[i]);
              onToast({ type: "success", title: t.templateLoaded });
            }}
          >
            {label}
          </button>
        ))}
      </div>
      <textarea aria-label={t.importJson} placeholder='{ "mcpServers": { ... } }' value={text} onChange={(e) => setText(e.target.value)} rows={8} />
      <button type="button" className="glass-btn" onClick={() => void importJson()}>
        {t.importJson}
      </button>
      <h4>{custom.length ? t.installedPlugins : t.noPlugins}</h4>
      <ul className="plugin-rows">
        {custom.map((s) => (
          <li key={s.id} className="plugin-row">
            <McpIcon id={s.id} name={s.display_name} size={28} />
            <span className="plugin-name">{s.display_name}</span>
            {s.transport.kind === "http" ? (
              <>
                <input
                  aria-label={`${s.display_name} ${t.httpUrl}`}
                  value={urls[s.id] ?? s.transport.url}
                  onChange={(e) => setUrls((u) => ({ ...u, [s.id]: e.target.value }))}
                />
                <button type="button" className="glass-btn" onClick={() => saveUrl(s)}>
                  {t.saveUrl}
                </button>
              </>
            ) : (
              <span className="plugin-launch">stdio · {[s.transport.command, ...s.transport.args].join(" ")}</span>
            )}
            <label className="plugin-switch">
              <input
                type="checkbox"
                role="switch"
                aria-label={s.display_name}
                checked={s.enabled}
                disabled={probing.has(s.id)}
                onChange={(e) => void toggle(s, e.target.checked)}
              />
              {s.enabled ? t.on : t.off}
            </label>
            <button type="button" className="glass-btn" onClick={() => void remove(s)}>
              {t.remove}
            </button>
          </li>
        ))}
      </ul>
    </section>
  );
}
