object FormDemo: TFormDemo
  Left = 421
  Top = 165
  ClientWidth = 378
  ClientHeight = 265
  AutoScroll = False
  Caption = 'Minimal StateMachine Demo'
  Color = clBtnFace
  Font.Charset = DEFAULT_CHARSET
  Font.Color = clWindowText
  Font.Height = -11
  Font.Name = 'Arial'
  Font.Style = []
  ShowHint = True
  Position = poDefaultPosOnly
  OldCreateOrder = True
  OnClose = FormClose
  OnShow = FormShow
  PixelsPerInch = 96
  TextHeight = 14
  object StateMachine1: TStateMachine
    Left = 0
    Top = 0
    Width = 378
    Height = 265
    State = StateStart1
    Options = [soInteractive, soVerifyTransitions]
    OnChangeState = StateMachine1ChangeState
    OnException = StateMachine1Exception
    Align = alClient
    object StateNode1: TStateNode
      Left = 18
      Top = 60
      Width = 72
      Height = 33
      Hint = 'Read page'
      OnEnterState = StateNode1EnterState
      DefaultTransition = StateTransitionLoop
      Connectors = (
        0
        0)
    end
    object StateTransition1: TStateTransition
      Left = 131
      Top = 152
      Width = 74
      Height = 37
      Hint = 'Lick finger'
      FromState = StateBoolean1
      ToState = StateNode2
      Connectors = (
        0
        0
        0
        0)
    end
    object StateNode2: TStateNode
      Left = 124
      Top = 92
      Width = 69
      Height = 35
      Hint = 'Turn page'
      OnEnterState = StateNode2EnterState
      DefaultTransition = StateNode1
      Connectors = (
        0
        0)
    end
    object StateBoolean1: TStateBoolean
      Left = 8
      Top = 152
      Width = 93
      Height = 47
      Hint = 'More pages?'
      OnEnterState = StateBoolean1EnterState
      TrueState = StateTransition1
      FalseState = StateLink1
      Connectors = (
        4
        0
        4
        0)
    end
    object StateNode3: TStateNode
      Left = 124
      Top = 50
      Width = 69
      Height = 35
      Hint = 'Get new book'
      OnEnterState = StateNode3EnterState
      DefaultTransition = StateNode1
      Connectors = (
        0
        0)
    end
    object StateLink1: TStateLink
      Left = 116
      Top = 214
      Width = 33
      Height = 33
      Hint = 'A'
      Destination = StateLink2
      Direction = ldOutgoing
      Connectors = (
        1
        0)
    end
    object StateLink2: TStateLink
      Left = 208
      Top = 80
      Width = 21
      Height = 21
      Hint = 'A'
      Destination = StateNode3
      Direction = ldIncoming
      Connectors = (
        4
        0)
    end
    object StateStart1: TStateStart
      Left = 20
      Top = 12
      Width = 69
      Height = 33
      Hint = 'Start'
      OnEnterState = StateStart1EnterState
      DefaultTransition = StateNode1
      Connectors = (
        0
        0)
    end
    object StateTransitionLoop: TStateTransition
      Left = 28
      Top = 108
      Width = 53
      Height = 29
      Hint = 'Think...'
      FromState = StateNode1
      ToState = StateBoolean1
      OnTransition = StateTransitionLoopTransition
      Connectors = (
        0
        0
        0
        0)
    end
    object StateNodeReset: TStateNode
      Left = 128
      Top = 8
      Width = 53
      Height = 33
      Hint = 'Reset'
      OnEnterState = StateNodeResetEnterState
      DefaultTransition = StateStart1
      Connectors = (
        0
        0)
    end
    object Button1: TButton
      Left = 240
      Top = 10
      Width = 75
      Height = 25
      Caption = 'Start'
      TabOrder = 0
      OnClick = Button1Click
    end
    object Button2: TButton
      Left = 240
      Top = 82
      Width = 75
      Height = 25
      Caption = 'Continue'
      TabOrder = 1
      OnClick = Button2Click
    end
    object Button3: TButton
      Left = 240
      Top = 38
      Width = 75
      Height = 25
      Caption = 'Stop'
      TabOrder = 2
      OnClick = Button3Click
    end
    object CheckBoxStep: TCheckBox
      Left = 240
      Top = 122
      Width = 97
      Height = 17
      Caption = 'Single Step'
      TabOrder = 3
      OnClick = CheckBoxStepClick
    end
    object CheckBoxReset: TCheckBox
      Left = 240
      Top = 138
      Width = 97
      Height = 17
      Caption = 'Reset'
      TabOrder = 4
    end
    object CheckBoxBomb: TCheckBox
      Left = 240
      Top = 154
      Width = 97
      Height = 17
      Caption = 'Make exception'
      TabOrder = 5
    end
  end
end
