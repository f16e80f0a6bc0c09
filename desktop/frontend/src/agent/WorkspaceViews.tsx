// The project screens: the sidebar's projects list, the side panel with the files, the agent's changes
// and its commands, the folder tree, the file viewer and the project-name dialog.
import { useEffect, useMemo, useRef, useState, useSyncExternalStore } from "react";
import type { LocaleStrings } from "../i18n/types";
import { useModalLayer } from "../look/modalLayer";
import { invoke } from "../shell/bridge";
import { activityLocale } from "./activity";
import { StatusIcon } from "./ActivityView";
import "./agentViews.css";
import { listLocalDir } from "./toolDispatch";
import {
  diffLinesOf,
  dirEntries,
  displayPathIn,
  FILE_VIEW_LINES,
  joinPath,
  PROJECT_NAME_MAX,
  readWorkspaceLog,
  sortEntries,
  workspaceRefresh,
  type ChangeEntry,
  type CommandEntry,
  type DirEntry,
  type Workspace,
} from "./workspace";
import { WORKSPACE_TEXTS } from "../i18n/areas/workspace";

function useRefreshCounter(): number {
  return useSyncExternalStore(workspaceRefresh.subscribe, workspaceRefresh.get);
}

// ---- tree ------------------------------------------------------------------------------------

type FolderState = { entries: DirEntry[] } | { failed: true };

export function WorkspaceTree({ root, t, onOpenFile }: { root: string; t: LocaleStrings; onOpenFile(path: string): void }) {
  const refresh = useRefreshCounter();
  const [folders, setFolders] = useState<Record<string, FolderState>>({});
  const [expanded, setExpanded] = useState<Set<string>>(() => new Set([root]));
  const expandedRef = useRef(expanded);
  expandedRef.current = expanded;

  const load = async (dir: string) => {
    let state: FolderState;
    try {
      const list = await listLocalDir(dir);
      state = { entries: sortEntries(dirEntries(Array.isArray(list) ? list : [])) };
    } catch {
      state = { failed: true };
    }
    setFolders((f) => ({ ...f, [dir]: state }));
  };

  useEffect(() => {
    setFolders({});
    setExpanded(new Set([root]));
    void load(root);
  }, [root]);

  const first = useRef(true);
  useEffect(() => {
    if (first.current) {
      first.current = false;
      return;
    }
    for (const dir of expandedRef.current) void load(dir);
  }, [refresh]);

  const toggle = (dir: string) => {
    const next = new Set(expanded);
    if (next.has(dir)) next.delete(dir);
    else {
      next.add(dir);
      if (!folders[dir]) void load(dir);
    }
    setExpanded(next);
  };

  const rows = (dir: string, level: number): React.ReactNode => {
    const state = folders[dir];
    if (!state) return null;
    if ("failed" in state)
      return (
        <div className="ws-tree-note" style={{ paddingLeft: 10 + 16 * level }}>
          {t.projectLoadFailed}
        </div>
      );
    if (level === 0 && state.entries.length === 0) return <div className="ws-tree-note">{t.projectEmptyFolder}</div>;
    return state.entries.map((e) => {
      const path = joinPath(dir, e.name);
      const open = e.isDir && expanded.has(path);
      return (
        <div key={path}>
          <button
            type="button"
            className={e.isDir ? "ws-tree-row ws-tree-row--dir" : "ws-tree-row"}
            style={{ paddingLeft: 10 + 16 * level }}
            aria-expanded={e.isDir ? open : undefined}
            onClick={() => (e.isDir ? toggle(path) : onOpenFile(path))}
          >
            <span className="ws-tree-icon" aria-hidden="true">
              {e.isDir ? (open ? "▾" : "▸") : "·"}
            </span>
            {e.name}
          </button>
          {open && rows(path, level + 1)}
        </div>
      );
    });
  };

  return (
    <div className="ws-tree" data-testid="workspace-tree">
      {rows(root, 0)}
    </div>
  );
}

// ---- file view -------------------------------------------------------------------------------

interface FileLines {
  text: string;
  start_line: number;
  end_line: number;
  total_lines: number;
  truncated: boolean;
}

export function WorkspaceFileView({ root, path, t, onBack }: { root: string; path: string; t: LocaleStrings; onBack(): void }) {
  const refresh = useRefreshCounter();
  const [file, setFile] = useState<FileLines | "failed" | null>(null);
  useEffect(() => {
    let gone = false;
    invoke<FileLines>("read_file_lines", { path, offset: 1, limit: FILE_VIEW_LINES })
      .then((r) => !gone && setFile(r))
      .catch(() => !gone && setFile("failed"));
    return () => {
      gone = true;
    };
  }, [path, refresh]);
  const shown = displayPathIn(root, path);
  const lines = file && file !== "failed" ? file.text.replace(/\r?\n$/, "").split(/\r?\n/) : [];
  return (
    <div className="ws-file" data-testid="workspace-file">
      <div className="ws-file-head">
        <button type="button" className="glass-btn" onClick={onBack}>
          {t.projectBackToFiles}
        </button>
        <span className="ws-file-path">{shown.folder ? joinPath(shown.folder, shown.name) : shown.name}</span>
      </div>
      {file === "failed" && <p className="ws-note">{t.projectFileFailed}</p>}
      {file && file !== "failed" && (
        <>
          <pre className="ws-file-lines">
            {lines.map((line, i) => (
              <div key={i} className="ws-file-line">
                <span className="ws-line-no">{file.start_line + i}</span>
                <span>{line}</span>
              </div>
            ))}
          </pre>
          {file.truncated && <p className="ws-note">{t.projectFileTruncated(file.end_line, file.total_lines)}</p>}
        </>
      )}
    </div>
  );
}

// ---- panel -----------------------------------------------------------------------------------

function ChangeCard({ entry, root, onOpen, t }: { entry: ChangeEntry; root: string; onOpen(path: string): void; t: LocaleStrings }) {
  const lines = diffLinesOf(entry);
  const added = lines.filter((l) => l.sign === "+").length;
  const removed = lines.length - added;
  const shown = displayPathIn(root, entry.path);
  return (
    <li className="ws-card" data-testid="change-card">
      <div className="ws-card-head">
        <span className="chat-badge">{entry.mode === "write" ? t.projectNewFile : t.projectEdited}</span>
        <button type="button" className="ws-link" onClick={() => onOpen(entry.path)}>
          <strong>{shown.name}</strong> {shown.folder && <span className="ws-folder">{shown.folder}</span>}
        </button>
        <span className="activity-note activity-note--diff">
          <span className="diff-added">+{added}</span> <span className="diff-removed">−{removed}</span>
        </span>
      </div>
      <div className="activity-diff">
        {lines.map((l, i) => (
          <div key={i} className={l.sign === "+" ? "diff-line diff-line--added" : "diff-line diff-line--removed"}>
            <span className="diff-mark">{l.sign === "+" ? "+" : "−"}</span>
            <span>{l.text}</span>
          </div>
        ))}
      </div>
    </li>
  );
}

function CommandCard({ entry, t }: { entry: CommandEntry; t: LocaleStrings }) {
  return (
    <li className="ws-card" data-testid="command-card">
      <div className="ws-card-head">
        <code className="ws-command">$ {entry.command}</code>
        {entry.exit !== undefined && (
          <span className={entry.exit === 0 ? "ws-exit ws-exit--ok" : "ws-exit ws-exit--failed"}>
            <StatusIcon kind={entry.exit === 0 ? "success" : "failure"} size={13} />
            {t.projectExitCode(entry.exit)}
          </span>
        )}
      </div>
      {entry.output && <pre className="activity-pre">{entry.output}</pre>}
    </li>
  );
}

export interface WorkspacePanelProps {
  workspace: Workspace;
  chatId: string;
  t: LocaleStrings;
  onOpenFolder(): void;
  onChangeFolder(): void;
  onClose(): void;
}

export function WorkspacePanel({ workspace, chatId, t, onOpenFolder, onChangeFolder, onClose }: WorkspacePanelProps) {
  const refresh = useRefreshCounter();
  const [tab, setTab] = useState<"files" | "changes" | "terminal">("files");
  const [file, setFile] = useState<string | null>(null);
  useEffect(() => {
    setTab("files");
    setFile(null);
  }, [workspace.root, chatId]);
  const log = useMemo(() => readWorkspaceLog(chatId), [chatId, refresh]);
  const changes = log.filter((e): e is ChangeEntry => e.kind === "change");
  const commands = log.filter((e): e is CommandEntry => e.kind === "command");
  const openFile = (path: string) => {
    setFile(path);
    setTab("files");
  };
  const tabs: [typeof tab, string][] = [
    ["files", t.projectTabFiles],
    ["changes", `${t.projectTabChanges} ${changes.length}`],
    ["terminal", `${t.projectTabTerminal} ${commands.length}`],
  ];
  return (
    <aside className="ws-panel" data-testid="workspace-panel">
      <header className="ws-panel-head" data-toast-clear>
        <div className="ws-title">
          <div className="ws-eyebrow">{t.projectEyebrow}</div>
          <div className="ws-name" title={workspace.root}>
            {workspace.name}
          </div>
        </div>
        <div className="ws-actions">
          <button type="button" className="glass-btn" onClick={onOpenFolder}>
            {t.projectOpenInExplorer}
          </button>
          <button type="button" className="glass-btn" onClick={onChangeFolder}>
            {t.projectChangeFolder}
          </button>
          <button type="button" className="glass-btn" onClick={onClose}>
            {t.projectClose}
          </button>
        </div>
      </header>
      <div className="ws-tabs" role="tablist">
        {tabs.map(([id, label]) => (
          <button
            key={id}
            type="button"
            role="tab"
            aria-selected={tab === id}
            className={tab === id ? "ws-tab ws-tab--on" : "ws-tab"}
            onClick={() => setTab(id)}
          >
            {label}
          </button>
        ))}
      </div>
      <div className="ws-body">
        {tab === "files" &&
          (file ? (
            <WorkspaceFileView root={workspace.root} path={file} t={t} onBack={() => setFile(null)} />
          ) : (
            <WorkspaceTree root={workspace.root} t={t} onOpenFile={setFile} />
          ))}
        {tab === "changes" &&
          (changes.length === 0 ? (
            <p className="ws-note">{t.projectNoChanges}</p>
          ) : (
            <ul className="ws-cards">
              {changes.map((e, i) => (
                <ChangeCard key={i} entry={e} root={workspace.root} onOpen={openFile} t={t} />
              ))}
            </ul>
          ))}
        {tab === "terminal" &&
          (commands.length === 0 ? (
            <p className="ws-note">{t.projectNoCommands}</p>
          ) : (
            <ul className="ws-cards">
              {commands.map((e, i) => (
                <CommandCard key={i} entry={e} t={t} />
              ))}
            </ul>
          ))}
      </div>
    </aside>
  );
}

// ---- name dialog -----------------------------------------------------------------------------

export function ProjectNameDialog({
  folder,
  initial,
  confirmLabel,
  t,
  onDone,
}: {
  folder: string;
  initial: string;
  confirmLabel: string;
  t: LocaleStrings;
  onDone(name: string | null): void;
}) {
  const [text, setText] = useState(initial);
  const input = useRef<HTMLInputElement>(null);
  const form = useRef<HTMLFormElement>(null);
  // The dialog is the top layer: Escape cancels it and goes no further (a running answer goes on).
  useModalLayer(true, form, { onEscape: () => onDone(null) });
  useEffect(() => {
    input.current?.focus();
    input.current?.select();
  }, []);
  return (
    <div className="ws-modal-backdrop" data-testid="project-name-backdrop" onMouseDown={(e) => e.target === e.currentTarget && onDone(null)}>
      <form
        ref={form}
        className="ws-modal"
        role="dialog"
        aria-modal="true"
        aria-label={t.projectNameTitle}
        onSubmit={(e) => {
          e.preventDefault();
          onDone(text.trim() || folder);
        }}
      >
        <h2>{t.projectNameTitle}</h2>
        <p className="ws-folder">{folder}</p>
        <input ref={input} className="ws-input" value={text} maxLength={PROJECT_NAME_MAX} placeholder={folder} onChange={(e) => setText(e.target.value)} />
        <div className="ws-modal-buttons">
          <button type="button" className="glass-btn" onClick={() => onDone(null)}>
            {t.projectNameCancel}
          </button>
          <button type="submit" className="glass-btn ws-primary">
            {confirmLabel}
          </button>
        </div>
      </form>
    </div>
  );
}

// ---- sidebar ---------------------------------------------------------------------------------

export interface SidebarConversation {
  id: string;
  title: string;
  preview: string;
}

export interface SidebarProjectsProps {
  t: LocaleStrings;
  workspaces: Workspace[];
  conversations: SidebarConversation[];
  chatRoots: Record<string, string>;
  activeChatId: string;
  workingChatId: string | null;
  foldCase?: boolean;
  onNewProject(): void;
  onNewChat(root: string): void;
  onSelectChat(id: string): void;
  /** Without one (no conversation deletion in this build) chat rows have no options menu. */
  onDeleteChat?(id: string): void;
  onRemoveProject(root: string): void;
  onRenameProject(root: string, name: string): void;
}

function RowMenu({ label, items }: { label: string; items: { label: string; onSelect(): void }[] }) {
  const [open, setOpen] = useState(false);
  return (
    <span className="ws-menu">
      <button type="button" className="ws-menu-toggle" aria-label={label} aria-expanded={open} onClick={() => setOpen(!open)}>
        ⋯
      </button>
      {open && (
        <span className="ws-menu-list" role="menu">
          {items.map((it) => (
            <button
              key={it.label}
              type="button"
              role="menuitem"
              onClick={() => {
                setOpen(false);
                it.onSelect();
              }}
            >
              {it.label}
            </button>
          ))}
        </span>
      )}
    </span>
  );
}

export function SidebarProjects(props: SidebarProjectsProps) {
  const { t, workspaces, conversations, chatRoots, activeChatId, workingChatId, foldCase = false } = props;
  const texts = WORKSPACE_TEXTS[activityLocale(t.code)];
  const same = (a: string | undefined, b: string) => a !== undefined && (foldCase ? a.toLowerCase() === b.toLowerCase() : a === b);
  const activeRoot = chatRoots[activeChatId];
  const [open, setOpen] = useState<Set<string>>(new Set());
  useEffect(() => {
    if (activeRoot) setOpen((o) => (o.has(activeRoot) ? o : new Set([...o, activeRoot])));
  }, [activeRoot]);
  const isOpen = (root: string) => [...open].some((r) => same(r, root));
  const toggle = (root: string) => {
    const next = new Set([...open].filter((r) => !same(r, root)));
    if (!isOpen(root)) next.add(root);
    setOpen(next);
  };
  const titleOf = (c: SidebarConversation) => (c.title && c.title !== "Untitled" && c.title !== "Sin título" ? c.title : c.preview || texts.untitled);
  return (
    <section className="ws-projects" data-testid="sidebar-projects">
      <header className="ws-projects-head">
        <span>{t.projectsLabel}</span>
        <button type="button" className="glass-btn" onClick={props.onNewProject}>
          {t.openProject}
        </button>
      </header>
      {workspaces.length === 0 ? (
        <p className="ws-note">{t.projectsEmpty}</p>
      ) : (
        <ul className="ws-project-list">
          {workspaces.map((w) => {
            const current = same(activeRoot, w.root);
            const chats = conversations.filter((c) => same(chatRoots[c.id], w.root));
            const unlisted = current && !conversations.some((c) => c.id === activeChatId);
            return (
              <li key={w.root} className={current ? "ws-project ws-project--current" : "ws-project"}>
                <div className="ws-project-row">
                  <button type="button" className="ws-project-name" title={w.root} aria-expanded={isOpen(w.root)} onClick={() => toggle(w.root)}>
                    {w.name}
                  </button>
                  <RowMenu
                    label={w.name}
                    items={[
                      { label: t.projectRename, onSelect: () => props.onRenameProject(w.root, w.name) },
                      { label: t.projectRemove, onSelect: () => props.onRemoveProject(w.root) },
                    ]}
                  />
                </div>
                {isOpen(w.root) && (
                  <ul className="ws-chat-list">
                    {unlisted && (
                      <li>
                        <span className="ws-chat ws-chat--active">{texts.newChatOpen}</span>
                      </li>
                    )}
                    {chats.map((c) => (
                      <li key={c.id} className="ws-chat-row">
                        <button
                          type="button"
                          className={c.id === activeChatId ? "ws-chat ws-chat--active" : "ws-chat"}
                          onClick={() => props.onSelectChat(c.id)}
                        >
                          {titleOf(c)}
                          {c.id === workingChatId && <span className="ws-working">{texts.workingHere}</span>}
                        </button>
                        {props.onDeleteChat && <RowMenu label={titleOf(c)} items={[{ label: t.chatsDelete, onSelect: () => props.onDeleteChat?.(c.id) }]} />}
                      </li>
                    ))}
                    {chats.length === 0 && !unlisted && <li className="ws-note">{t.projectNoChats}</li>}
                    <li>
                      <button type="button" className="ws-chat ws-chat--new" onClick={() => props.onNewChat(w.root)}>
                        + {t.projectNewChat}
                      </button>
                    </li>
                  </ul>
                )}
              </li>
            );
          })}
        </ul>
      )}
    </section>
  );
}
