// What Install, Connect, Disconnect and Uninstall do for each kind of integration: the back-end
// set-up commands, the server entry that results, the readiness of the host application, connector
// accounts of remote servers, the one-connector-at-a-time rule, and the toasts.

import { normalizeToolList, registerServerTools } from "../mcp/mcpRegistry";
import type { LocaleCode } from "../i18n/types";
import { invoke, listen } from "../shell/bridge";
import { openDialog } from "../shell/dialog";
import {
  EPIC_DEFAULT_URL,
  EPIC_MCP_ID,
  UNREAL_MCP_ID,
  applyServerDirEnv,
  catalogDefaultEnv,
  catalogExtraEnv,
  catalogLaunch,
  getBundledRuntime,
  integrationKind,
  isHttpEntry,
  onWindows,
  useShippedUv,
  type Env,
} from "./catalog";
import { HostNotReady, connectorErrorText, mcpErrorKind } from "../mcp/connectorErrors";
import { adoptDesktopAccount, disconnectUserAccount, fetchMcpCatalog, type CatalogEntry } from "../mcp/connectorService";
import {
  connectorState,
  installFromCatalog,
  isUnrealPair,
  setConnectionStatus,
  setServerEnabledAndSync,
  setStdioLaunch,
  uninstallServer,
  updateLaunchFromCatalog,
  updateServerEnv,
} from "./connectorStore";
import { FLOW_TEXTS, type FlowTexts } from "../i18n/areas/integrationFlows";
import { AUTODESK_LAUNCH_ARG, bestTierExecutable, checkHostReady, normalizeAutodeskInstall, readAutodeskStatus, type AutodeskStatus } from "../mcp/hostReady";
import { isUserAccountEntry } from "./machineAccounts";
import { mcpConnect, mcpDisconnect, mcpForgetAccount, withTimeout } from "../mcp/mcpHost";
import { SecretStoreError } from "../mcp/mcpSecrets";
import { MCP_CONNECT_TIMEOUT_MS } from "../mcp/mcpProbe";
import {
  REVIT_DEFAULT_ENV,
  REVIT_SERVER_ARGS,
  UNREAL_MCP_URL,
  connectParamsFor,
  findMcpServer,
  getRevitBridgeStatus,
  loadMcpServers,
  revitBridgeNeedsUpdate,
  revitServerEnv,
  setupRevitBridge,
  type ConnectParams,
  type McpServerConfig,
} from "../mcp/mcpServerList";

export type ToastType = "success" | "info" | "error";

export interface FlowToast {
  type: ToastType;
  title: string;
  message?: string;
}

export interface BuildProgress {
  done: number;
  total: number;
}

export interface FlowContext {
  locale: LocaleCode;
  token: string | null;
  toast(t: FlowToast): void;
  /** The running flow, for the panel's button. */
  onPhase?(phase: "installing" | "compiling" | "connecting" | "signing_in" | "disconnecting" | null): void;
  onProgress?(progress: BuildProgress | null): void;
  onConnectorReady?(): void;
  /** Aborted when the panel closes: the add-on search stops silently. */
  signal?: AbortSignal;
}

export const ADDON_POLL_MS = 5_000;
export const ADDON_SEARCH_MS = 600_000;
const BUILD_LINE_CUT = 240;
const BLENDER_ARGS_AFTER_DIR = ["run", "blender-mcp"];
const BLENDER_ENV: Env = { BLENDER_MCP_HOST: "localhost", BLENDER_MCP_PORT: "9876" };
const AUTODESK_PRODUCTS_URL = "https://manage.autodesk.com/products";
const AUTODESK_HELP_URL = "https://help.autodesk.com/view/RVT/2027/ENU/?guid=Revit_MCP_Server";

const REQUIRED_PLUGIN_NAMES: Record<string, string> = {
  PCG: "PCG",
  PCGPrimitives: "PCG Primitives",
  ToolsetRegistry: "Toolset Registry",
  ModelContextProtocol: "Unreal MCP",
  EditorToolset: "Editor Toolset",
  PCGToolset: "PCG Toolset",
  PythonScriptPlugin: "Python Editor Script Plugin",
};

const textsOf = (ctx: FlowContext): FlowTexts => FLOW_TEXTS[ctx.locale];
const message = (err: unknown) => (err instanceof Error ? err.message : String(err));
const sleep = (ms: number) => new Promise((r) => setTimeout(r, ms));

async function connectWithin(id: string, params: ConnectParams | Record<string, unknown>) {
  return withTimeout(mcpConnect(id, params), MCP_CONNECT_TIMEOUT_MS, `connect ${id}`);
}

// ---- Unreal -------------------------------------------------------------------------------------

export interface UnrealInstallResult {
  needsBuild?: boolean;
  projectPath?: string;
  url?: string;
  epicAutoStart?: boolean;
  epicUrl?: string;
  uprojectReadOnly?: boolean;
  epicReadOnly?: boolean;
  pluginsMissing?: string[];
  projectName?: string;
}

export function pickUnrealProject(locale: LocaleCode): Promise<string | null> {
  return openDialog({
    title: FLOW_TEXTS[locale].pickProject,
    multiple: false,
    directory: false,
    filters: [{ name: "Unreal project", extensions: ["uproject"] }],
  });
}

export function installUnrealPlugin(projectPath: string): Promise<UnrealInstallResult> {
  return invoke<UnrealInstallResult>("install_unreal_plugin", { projectPath });
}

/** "[12/40] ..." gives 12 of 40; a total of 0 or done above total is no progress. */
export function buildProgressOf(line: string): BuildProgress | null {
  const m = /^\s*\[(\d+)\/(\d+)\]/.exec(line);
  if (!m) return null;
  const done = Number(m[1]);
  const total = Number(m[2]);
  return total > 0 && done <= total ? { done, total } : null;
}

export async function buildUnrealPlugin(projectPath: string, onProgress: (p: BuildProgress) => void): Promise<unknown> {
  const stop = listen("unreal-plugin-build", (payload) => {
    const line = payload && typeof payload === "object" ? (payload as { line?: unknown }).line : undefined;
    const progress = typeof line === "string" ? buildProgressOf(line) : null;
    if (progress) onProgress(progress);
  });
  try {
    return await invoke("build_unreal_plugin", { projectPath });
  } finally {
    stop();
  }
}

export function unrealFailureText(error: unknown, t: FlowTexts): string {
  const text = message(error).trim();
  const starts = (code: string) => text.startsWith(code);
  if (starts("unreal_running")) return t.unrealRunning;
  if (starts("unreal_project_missing")) return t.unrealProjectMissing;
  if (starts("unreal_project_ambiguous")) return t.unrealAmbiguous;
  if (starts("unreal_plugin_missing")) return t.unrealPluginMissing;
  if (starts("unreal_engine_not_found")) return t.unrealEngineNotFound;
  if (starts("unreal_toolchain_missing")) return t.unrealToolchain;
  if (starts("unreal_project_link")) {
    // The back end names the link first: "unreal_project_link: <path> is a link ...".
    const rest = text.slice("unreal_project_link".length).replace(/^:/, "").trim();
    const cut = rest.indexOf(" is a link");
    return t.unrealProjectLink(cut > 0 ? rest.slice(0, cut) : rest);
  }
  if (starts("unreal_build_failed")) {
    const line = text.slice("unreal_build_failed".length).replace(/^:/, "").trim().slice(0, BUILD_LINE_CUT);
    return t.unrealBuildFailed(line);
  }
  return t.unrealFailed;
}

async function installUnreal(entry: CatalogEntry, ctx: FlowContext, windows: boolean): Promise<boolean> {
  const t = textsOf(ctx);
  let chosen: string | null;
  try {
    chosen = await pickUnrealProject(ctx.locale);
  } catch {
    ctx.toast({ type: "error", title: t.unrealFailed, message: t.unrealFailed });
    return false;
  }
  if (!chosen) return false;
  try {
    const result = await installUnrealPlugin(chosen);
    if (result.needsBuild === true) {
      ctx.onPhase?.("compiling");
      await buildUnrealPlugin(result.projectPath || chosen, (p) => ctx.onProgress?.(p));
    }
    const env: Env = { ...catalogDefaultEnv(entry), MCP_HTTP_URL: result.url || UNREAL_MCP_URL, MCP_HTTP_PORT: "8001" };
    await installFromCatalog(entry, windows);
    await updateServerEnv(entry.id, env, undefined, entry);
    if (result.epicAutoStart === true) await connectEpicMcp(ctx.token, result.epicUrl);
    const project = result.projectName || "Unreal";
    const readOnly = result.uprojectReadOnly === true || result.epicReadOnly === true;
    const missing = (result.pluginsMissing ?? []).map((n) => REQUIRED_PLUGIN_NAMES[n] ?? n);
    const text = (readOnly ? t.unrealReadOnly(project) : t.unrealReady(project)) + (missing.length ? t.unrealMissing(missing.join(", ")) : "");
    ctx.toast({ type: readOnly || missing.length ? "info" : "success", title: t.installed(entry.display_name), message: text });
    return true;
  } catch (err) {
    ctx.toast({ type: "error", title: t.unrealFailed, message: unrealFailureText(err, t) });
    return false;
  }
}

/** Sets up the editor's own server beside the plug-in's: false when the catalogue has none or anything fails. */
export async function connectEpicMcp(token: string | null, epicUrl: string | undefined): Promise<boolean> {
  try {
    const entry = (await fetchMcpCatalog(token)).find((e) => e.id === EPIC_MCP_ID);
    if (!entry) return false;
    const windows = await onWindows();
    if (!connectorState(EPIC_MCP_ID)) await installFromCatalog(entry, windows);
    await updateServerEnv(EPIC_MCP_ID, { ...catalogDefaultEnv(entry), MCP_HTTP_URL: epicUrl || EPIC_DEFAULT_URL }, undefined, entry);
    return true;
  } catch {
    return false;
  }
}

export async function connectEpicNow(): Promise<boolean> {
  const server = findMcpServer(EPIC_MCP_ID);
  if (!server) return false;
  try {
    const answer = await connectWithin(server.id, connectParamsFor(server));
    registerServerTools(server.id, normalizeToolList(answer.tools));
    await setServerEnabledAndSync(server.id, true);
    setConnectionStatus(server.id, "connected");
    return true;
  } catch {
    setConnectionStatus(server.id, "idle");
    return false;
  }
}

// ---- Autodesk's Revit MCP -----------------------------------------------------------------------

async function searchForAddon(ctx: FlowContext): Promise<AutodeskStatus | "stopped" | "timed_out"> {
  const started = Date.now();
  for (;;) {
    if (ctx.signal?.aborted) return "stopped";
    if (Date.now() - started >= ADDON_SEARCH_MS) return "timed_out";
    await sleep(ADDON_POLL_MS);
    if (ctx.signal?.aborted) return "stopped";
    try {
      const status = await readAutodeskStatus();
      if (status.code !== "addon_missing") return status;
    } catch {
      // The next look may answer.
    }
  }
}

async function installAutodesk(entry: CatalogEntry, ctx: FlowContext, windows: boolean, silent: boolean): Promise<boolean> {
  const t = textsOf(ctx);
  try {
    return await installAutodeskSteps(entry, ctx, windows, silent);
  } catch (err) {
    // A status or installer command that fails (on Linux it answers Windows-only) gets the flow's own
    // error; a credential store that refused gets its text.
    ctx.toast({ type: "error", title: t.autodeskFailedTitle, message: err instanceof SecretStoreError ? err.message : t.autodeskGet });
    return false;
  }
}

async function installAutodeskSteps(entry: CatalogEntry, ctx: FlowContext, windows: boolean, silent: boolean): Promise<boolean> {
  const t = textsOf(ctx);
  let status = await readAutodeskStatus();
  if (status.code === "addon_missing") {
    const install = normalizeAutodeskInstall(await invoke<unknown>("install_revit_autodesk"));
    if (install.code === "installer_cancelled") {
      ctx.toast({ type: "info", title: t.autodeskNotInstalled });
      return false;
    }
    if (install.code === "installer_not_found") {
      await invoke("open_url", { url: AUTODESK_PRODUCTS_URL }).catch(() => undefined);
      ctx.toast({ type: "info", title: t.autodeskGetTitle, message: t.autodeskGet });
    }
    if (install.code === "installer_launched" || install.code === "installer_not_found") {
      const found = await searchForAddon(ctx);
      if (found === "stopped") return false;
      if (found === "timed_out") {
        ctx.toast({ type: "info", title: t.autodeskStopped });
        return false;
      }
      status = found;
    } else {
      status = install.status;
    }
  }
  if (status.code === "revit2027_missing") {
    ctx.toast({ type: "error", title: t.autodeskFailedTitle, message: t.autodeskRevitMissing });
    await invoke("open_url", { url: AUTODESK_HELP_URL }).catch(() => undefined);
    return false;
  }
  if (status.code === "revit_version_too_old") {
    ctx.toast({ type: "error", title: t.autodeskFailedTitle, message: t.autodeskTooOld });
    return false;
  }
  const exe = bestTierExecutable(status);
  if (!exe) {
    ctx.toast({ type: "error", title: t.autodeskFailedTitle, message: t.autodeskGet });
    return false;
  }
  await installFromCatalog(entry, windows);
  await launchOrRebuild(entry, windows, exe, [AUTODESK_LAUNCH_ARG], undefined);
  if (!silent) ctx.toast({ type: "success", title: t.installed(entry.display_name) });
  return true;
}

// ---- Revit bridge and Blender -------------------------------------------------------------------

// Sets the entry's launch; an entry that is gone or no longer a local program is built again from the
// catalogue first, and one that still takes no launch fails the flow rather than report it updated.
async function launchOrRebuild(entry: CatalogEntry, windows: boolean, command: string, args: string[], env: Env | undefined): Promise<void> {
  if (await setStdioLaunch(entry.id, command, args, env)) return;
  await installFromCatalog(entry, windows);
  if (!(await setStdioLaunch(entry.id, command, args, env))) throw new Error("setup_failed");
}

function codeOf(err: unknown): string {
  return message(err).trim();
}

async function installRevit(entry: CatalogEntry, ctx: FlowContext, windows: boolean, silent: boolean): Promise<boolean> {
  const t = textsOf(ctx);
  const wasInstalled = connectorState(entry.id) !== null;
  try {
    const answer = (await setupRevitBridge()) as { pythonPath?: unknown } | null;
    const python = typeof answer?.pythonPath === "string" ? answer.pythonPath : "";
    if (!python) throw new Error("setup_failed");
    if (!wasInstalled) await installFromCatalog(entry, windows);
    await launchOrRebuild(entry, windows, python, [...REVIT_SERVER_ARGS], revitServerEnv({ ...REVIT_DEFAULT_ENV }));
    if (!silent) ctx.toast({ type: "success", title: wasInstalled ? t.bridgeUpdated : t.installed(entry.display_name), message: t.revitReady });
    return true;
  } catch (err) {
    const code = codeOf(err);
    const text =
      code === "revit_not_installed" || code === "revit_windows_only"
        ? t.revitNotInstalled
        : code === "revit_running"
          ? wasInstalled
            ? t.revitRunningUpdate
            : t.revitRunning
          : code === "download_failed" || code === "checksum_failed"
            ? t.revitDownload
            : t.revitFailed;
    ctx.toast({ type: "error", title: t.revitFailed, message: text });
    return false;
  }
}

function blenderLaunch(uv: string, dir: string) {
  return { command: uv, args: ["--directory", dir, ...BLENDER_ARGS_AFTER_DIR] };
}

async function installBlender(entry: CatalogEntry, ctx: FlowContext, windows: boolean, silent: boolean): Promise<boolean> {
  const t = textsOf(ctx);
  try {
    await invoke("setup_blender_bridge");
    const rt = await getBundledRuntime();
    if (!rt.uv_command || !rt.server_dirs.blender) throw new Error("setup_failed");
    await installFromCatalog(entry, windows);
    const launch = blenderLaunch(rt.uv_command, rt.server_dirs.blender);
    await launchOrRebuild(entry, windows, launch.command, launch.args, BLENDER_ENV);
    if (!silent) ctx.toast({ type: "success", title: t.installed(entry.display_name), message: t.blenderReady });
    return true;
  } catch (err) {
    const code = codeOf(err);
    const text =
      code === "blender_not_installed" || code === "blender_windows_only"
        ? t.blenderNotInstalled
        : code === "blender_running"
          ? t.blenderRunning
          : t.blenderFailed;
    ctx.toast({ type: "error", title: t.blenderFailed, message: text });
    return false;
  }
}

// ---- the flows ----------------------------------------------------------------------------------

/** The panel's form values that are not blank, trimmed. */
function formValues(form: Env): Env {
  const out: Env = {};
  for (const [k, v] of Object.entries(form)) if (typeof v === "string" && v.trim()) out[k] = v.trim();
  return out;
}

export async function installIntegration(entry: CatalogEntry, ctx: FlowContext, silent = false, form: Env = {}): Promise<boolean> {
  const windows = await onWindows();
  const kind = integrationKind(entry.id);
  if (kind === "revitAutodesk") return installAutodesk(entry, ctx, windows, silent);
  if (kind === "revit") return installRevit(entry, ctx, windows, silent);
  if (kind === "blender") return installBlender(entry, ctx, windows, silent);
  if (kind === "unreal") return installUnreal(entry, ctx, windows);
  try {
    const rt = await getBundledRuntime();
    await installFromCatalog(entry, windows);
    await updateServerEnv(entry.id, { ...applyServerDirEnv(entry, catalogDefaultEnv(entry), rt), ...formValues(form) }, undefined, entry);
    if (!silent) ctx.toast({ type: "success", title: textsOf(ctx).installed(entry.display_name) });
    return true;
  } catch (err) {
    ctx.toast({ type: "error", title: textsOf(ctx).couldNotConnect, message: message(err) });
    return false;
  }
}

function failureText(entry: CatalogEntry, server: McpServerConfig | undefined, err: unknown, remote: boolean, ctx: FlowContext): string {
  const t = textsOf(ctx);
  if (err instanceof SecretStoreError) return err.message;
  const kind = mcpErrorKind(err, remote);
  if (kind === "app_closed" && integrationKind(entry.id) === "revit") return t.revitOpenProject;
  if (kind === "app_closed" && integrationKind(entry.id) === "revitAutodesk") return t.autodeskOpenModel;
  return connectorErrorText(kind, server?.display_name || entry.display_name, "screen", ctx.locale);
}

async function localConnectParams(entry: CatalogEntry, server: McpServerConfig, windows: boolean): Promise<ConnectParams> {
  const kind = integrationKind(entry.id);
  const rt = await getBundledRuntime();
  const stdioArgs = server.transport.kind === "stdio" ? server.transport.args : [];
  const ready = await checkHostReady({ id: server.id, args: stdioArgs });
  if (kind === "revit") {
    const python = ready && "bridge" in ready ? ready.bridge.pythonPath : "";
    if (!python) throw new HostNotReady("not_installed");
    const env = revitServerEnv({ ...REVIT_DEFAULT_ENV, ...(server.transport.kind === "stdio" ? server.transport.env : {}) });
    await setStdioLaunch(server.id, python, [...REVIT_SERVER_ARGS], env);
    return { transport: "stdio", command: python, args: [...REVIT_SERVER_ARGS], env };
  }
  if (kind === "revitAutodesk") {
    const exe = ready && "autodesk" in ready ? bestTierExecutable(ready.autodesk) : null;
    if (!exe) throw new HostNotReady("not_installed");
    await setStdioLaunch(server.id, exe, [AUTODESK_LAUNCH_ARG], undefined);
    return { transport: "stdio", command: exe, args: [AUTODESK_LAUNCH_ARG] };
  }
  if (kind === "blender") {
    if (!rt.uv_command || !rt.server_dirs.blender) throw new Error(FLOW_TEXTS.en.blenderFailed);
    const launch = blenderLaunch(rt.uv_command, rt.server_dirs.blender);
    await setStdioLaunch(server.id, launch.command, launch.args, BLENDER_ENV);
    return { transport: "stdio", command: launch.command, args: launch.args, env: { ...BLENDER_ENV } };
  }
  if (server.transport.kind === "http" || isHttpEntry(entry)) return connectParamsFor(server);
  const env = applyServerDirEnv(entry, server.transport.env ?? {}, rt);
  const launch = useShippedUv(catalogLaunch(entry, env, windows), rt);
  await updateLaunchFromCatalog(server.id, entry, env, windows);
  const extra = catalogExtraEnv(entry, env);
  return { transport: "stdio", command: launch.command, args: launch.args, ...(extra ? { env: extra } : {}) };
}

export async function connectIntegration(entry: CatalogEntry, form: Env, ctx: FlowContext): Promise<boolean> {
  const t = textsOf(ctx);
  let server = findMcpServer(entry.id);
  if (!server) {
    ctx.toast({ type: "error", title: t.installRequiredTitle, message: t.installRequired });
    return false;
  }
  const kind = integrationKind(entry.id);
  const remote = isUserAccountEntry(server);
  try {
    const windows = await onWindows();
    if (kind !== "revit" && kind !== "revitAutodesk" && kind !== "blender") {
      server = (await updateServerEnv(entry.id, formValues(form), undefined, entry)) ?? server;
    }
    const conflict = loadMcpServers().find((s) => s.enabled && s.id !== entry.id && !isUnrealPair(s.id, entry.id));
    if (remote) {
      if (!ctx.token) throw new Error("Couldn't connect");
      ctx.onPhase?.("signing_in");
      await mcpForgetAccount(entry.id).catch(() => undefined);
      await mcpConnect(entry.id, connectParamsFor(server));
      await adoptDesktopAccount(ctx.token, entry.id);
      await setServerEnabledAndSync(entry.id, true);
      setConnectionStatus(entry.id, "connected");
    } else {
      const params = await localConnectParams(entry, server, windows);
      const answer = await connectWithin(entry.id, params);
      registerServerTools(entry.id, normalizeToolList(answer.tools));
      await setServerEnabledAndSync(entry.id, true);
      if (kind === null || kind === "houdini" || kind === "canva" || kind === "epic" || kind === "unreal") {
        if (server.transport.kind === "stdio") {
          const rt = await getBundledRuntime();
          await updateLaunchFromCatalog(entry.id, entry, { ...applyServerDirEnv(entry, catalogDefaultEnv(entry), rt), ...formValues(form) }, windows);
        }
      }
      setConnectionStatus(entry.id, "connected");
    }
    let epicLate = false;
    if (kind === "unreal" && findMcpServer(EPIC_MCP_ID)) epicLate = !(await connectEpicNow());
    announce(entry, conflict, ctx);
    if (epicLate) ctx.toast({ type: "info", title: t.epicLateTitle, message: t.epicLate });
    return true;
  } catch (err) {
    const text = failureText(entry, server, err, remote, ctx);
    setConnectionStatus(entry.id, "error", text);
    ctx.toast({ type: "error", title: t.couldNotConnect, message: text });
    return false;
  }
}

function announce(entry: CatalogEntry, conflict: McpServerConfig | undefined, ctx: FlowContext): void {
  const t = textsOf(ctx);
  let text: string | undefined;
  if (conflict) {
    setConnectionStatus(conflict.id, "idle");
    text = t.switchedOff(conflict.display_name);
  } else {
    const partnerId = entry.id === UNREAL_MCP_ID ? EPIC_MCP_ID : entry.id === EPIC_MCP_ID ? UNREAL_MCP_ID : null;
    const partner = partnerId ? loadMcpServers().find((s) => s.id === partnerId && s.enabled) : undefined;
    if (partner) text = t.worksWith(partner.display_name);
  }
  ctx.toast({ type: "success", title: t.connected(entry.display_name), ...(text ? { message: text } : {}) });
  ctx.onConnectorReady?.();
}

export async function disconnectIntegration(entry: CatalogEntry, ctx: FlowContext): Promise<boolean> {
  const t = textsOf(ctx);
  const server = findMcpServer(entry.id);
  const remote = !!server && isUserAccountEntry(server);
  try {
    if (remote) {
      if (!ctx.token) throw new Error("Couldn't connect");
      await disconnectUserAccount(ctx.token, entry.id);
    } else {
      await mcpDisconnect(entry.id).catch(() => undefined);
    }
    await setServerEnabledAndSync(entry.id, false);
    setConnectionStatus(entry.id, "idle");
    ctx.toast({ type: "info", title: t.disconnected });
    return true;
  } catch (err) {
    ctx.toast({ type: "error", title: t.couldNotConnect, message: failureText(entry, server, err, remote, ctx) });
    return false;
  }
}

export async function uninstallIntegration(entry: CatalogEntry, removeAddon: boolean, ctx: FlowContext): Promise<void> {
  const server = findMcpServer(entry.id);
  if (server && isUserAccountEntry(server) && ctx.token) disconnectUserAccount(ctx.token, entry.id).catch(() => undefined);
  await uninstallServer(entry.id);
  if (removeAddon && integrationKind(entry.id) === "revitAutodesk") await invoke("open_installed_apps_settings").catch(() => undefined);
  ctx.toast({ type: "info", title: textsOf(ctx).uninstalled(entry.display_name) });
}

/** The panel's main button. */
export async function primaryIntegrationAction(entry: CatalogEntry, form: Env, ctx: FlowContext): Promise<void> {
  const state = connectorState(entry.id);
  const run = async (phase: "installing" | "connecting" | "disconnecting", work: () => Promise<boolean>) => {
    ctx.onPhase?.(phase);
    try {
      return await work();
    } finally {
      ctx.onPhase?.(null);
      ctx.onProgress?.(null);
    }
  };
  if (state === "connected") {
    await run("disconnecting", () => disconnectIntegration(entry, ctx));
    return;
  }
  if (state && integrationKind(entry.id) === "revit") {
    let status: unknown = null;
    try {
      status = await getRevitBridgeStatus();
    } catch {
      status = null;
    }
    if (revitBridgeNeedsUpdate(status as { pythonReady?: unknown; needsUpdate?: unknown })) {
      await run("installing", () => installIntegration(entry, ctx, false, form));
      return;
    }
  }
  if (!state) {
    const unreal = integrationKind(entry.id) === "unreal";
    const ok = await run("installing", () => installIntegration(entry, ctx, !unreal, form));
    if (!ok || unreal) return;
  }
  await run("connecting", () => connectIntegration(entry, form, ctx));
}
